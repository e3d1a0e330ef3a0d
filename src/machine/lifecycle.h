// Creating the machine, the two machine modes and the machine-level parts of
// RESET, IPL SW. and the mode switches.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine_context.h"

namespace vexo {

constexpr int machineImageSize = 4888;
constexpr int ioLatchesImageSize = 28;

constexpr uint16_t modeMz2000 = 0;
constexpr uint16_t modeMz80b = 1;

// Creates the machine (first call) or returns it to its cold state in place
// (later calls; buffers keep their addresses). Runs the processor's
// initialisation, installs the MZ-2000 port map and requests a reset. Lack of
// memory ends the process with exit code 1 after a message on stderr.
MachineContext& createMachine(int clockKhz);

// Zeroes text memory and the planes, hides the planes, restores the display defaults.
void clearVideoState();
// Zeroes the 64 KB of main RAM.
void clearMainRam();
// Port map, latch defaults, PIO control state and frame map of the mode.
// machineMode is left to the caller.
void installMz2000Mode();
void installMz80bMode();
// The MZ-2000 install without its frame map (creation builds that after the memories).
void installMz2000PortsAndLatches();
// Installs the port map of machineMode.
void installCurrentMode();
// All pages RAM, text selected, bank 0, repaint, palettes from their template.
void resetMemoryMap();
// Drives the latched values through the current mode's port writers (after a snapshot load).
void reapplyLatches();

// The record images stored in snapshots. Pointers and host handles are stored as 0.
std::array<uint8_t, machineImageSize> machineImage();
// Restores the parts of the record a snapshot brings back: offsets 24-71,
// 76-111, 192-193 and currentFile.
void loadMachineImage(const uint8_t* image);
std::array<uint8_t, ioLatchesImageSize> ioLatchesImage();
void loadIoLatchesImage(const uint8_t* image);

}  // namespace vexo
