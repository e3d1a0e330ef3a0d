// Holding the processor while a command changes memory and the port map
// under it. The hold takes effect where the processor next parks (the end
// of its current 10 ms budget), and the caller waits for that, never for a
// fixed time.
#pragma once

#include <cstdint>

namespace vexo {

struct MachineContext;

// Holds the processor: raises processorHeld through the host's pacing (so
// no tick slips past it), then waits until the processor thread is parked
// (at most a second; at once when no host paces it), so the caller may
// change memory and the port map under it. Returns the hold as it was before.
uint32_t holdProcessor(MachineContext& m);
// The second half of holdProcessor, for callers that already hold it.
void waitForProcessorParked(MachineContext& m);

}  // namespace vexo
