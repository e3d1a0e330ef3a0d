/*
 * Raises the hold and fetches its former value in one atomic step.
 */
#include "machine/processor_hold.h"

#include "machine/machine_context.h"

namespace vexo {

uint32_t holdProcessor(MachineContext& m) { return m.processorHeld.exchange(1); }

}  // namespace vexo
