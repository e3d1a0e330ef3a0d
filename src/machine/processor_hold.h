// Holding the processor while a command changes memory and the port map
// under it. Commands run between two steps of the machine's loop (on its
// thread, or on another one inside the machine's gate), so the hold takes
// effect at once: the loop gives a held processor no budget.
#pragma once

#include <cstdint>

namespace vexo {

struct MachineContext;

// Holds the processor (processorHeld = 1). Returns the hold as it was before.
uint32_t holdProcessor(MachineContext& m);

}  // namespace vexo
