// The machine's RESET, IPL SW. and mode-switch commands. They run on the UI
// thread; a hold waits for the processor to park, never for a fixed time. They change the
// machine's state only: the session sets the menu marks and the window
// title from it afterwards.
#pragma once

namespace vexo {

struct MachineContext;

// RESET: restarts the processor with memory and video memory kept; the port
// map, latches and memory map return to the mode defaults.
void resetMachine(MachineContext& m);
// IPL SW.: clears memory and video memory, reinstalls the mode and boots from
// the first drive holding a disk image, or wakes the boot menu.
void iplSwitch(MachineContext& m);
// Cold start of the other machine; nothing happens when the mode is already active.
void switchToMz80b(MachineContext& m);
void switchToMz2000(MachineContext& m);

}  // namespace vexo
