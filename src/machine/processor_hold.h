// Holding the processor while a command changes memory and the port map
// under it. The fixed waits go through platform().sleepMs.
#pragma once

namespace vexo {

struct MachineContext;

// The fixed wait of a hold: lets the processor reach its next tick and stop there.
inline constexpr int holdWaitMs = 100;

// Holds the processor: raises processorHeld, waits the fixed 100 ms, then
// until the processor thread is parked at its tick wait (at most a second),
// so the caller may change memory and the port map under it.
void holdProcessor(MachineContext& m);
// The second half of holdProcessor, for callers that already hold it.
void waitForProcessorParked(MachineContext& m);

}  // namespace vexo
