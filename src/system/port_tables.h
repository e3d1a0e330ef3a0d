// The port maps of the two machine modes: which device answers each port,
// as named tables, installed by the mode installs.
#pragma once

#include <cstdint>

namespace vexo {

struct MachineContext;

// Port map, latch defaults, PIO control state and frame map of the mode.
// machineMode is left to the caller.
void installMz2000Mode(MachineContext& m);
void installMz80bMode(MachineContext& m);
// The MZ-2000 install without its frame map (creation builds that after the memories).
void installMz2000PortsAndLatches(MachineContext& m);
// Installs the port map of machineMode.
void installCurrentMode(MachineContext& m);
// Drives the latched values through the current mode's port writers (after a snapshot load).
void reapplyLatches(MachineContext& m);

}  // namespace vexo
