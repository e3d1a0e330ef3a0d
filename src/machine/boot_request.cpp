/*
 * Records a mode switch, if there was one, before raising the event, so a loop woken by it finds
 * modeChanged already set.
 */
#include "machine/boot_request.h"

#include "machine/machine_context.h"

namespace vexo {

void wakeBootMenu(MachineContext& m, int modeChangedFlag) {
    if (modeChangedFlag) m.modeChanged = 1;
    m.bootEvent.set();
}

}  // namespace vexo
