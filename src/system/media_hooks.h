// Connects the media subsystem to the machine: the tape deck to the 8255,
// the floppy controller to ports D8-DD, the wave-file port to ports 10/11,
// the drives and the boot menu to the machine's lifecycle commands.
#pragma once

namespace vexo {

// Installs the media entries of the device hook table; call once at start-up
// (before or after createMachine, before the processor thread starts).
void installMediaHooks();

}  // namespace vexo
