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

// The machine's own part of makeMachine (system/machine_setup.h), on a fresh
// record: memories and latches (zeroed, kept when already there), the
// processor's initialisation, all RAM mapped, the timer and a reset
// request. Lack of memory ends the process with exit code 1 after a message
// on stderr.
void initMachineState(MachineContext& m, int clockKhz);

// Zeroes text memory and the planes, hides the planes, restores the display
// defaults (the caller recomputes the colour table).
void clearVideoState(MachineContext& m);
// Zeroes the 64 KB of main RAM.
void clearMainRam(MachineContext& m);
// All pages RAM, text selected, bank 0, repaint (the caller copies the palettes from their template).
void resetMemoryMap(MachineContext& m);

// The record images stored in snapshots. Pointers and host handles are stored as 0.
std::array<uint8_t, machineImageSize> machineImage(MachineContext& m);
// Restores the parts of the record a snapshot brings back: offsets 24-71,
// 76-111, 192-193 and currentFile.
void loadMachineImage(MachineContext& m, const uint8_t* image);
std::array<uint8_t, ioLatchesImageSize> ioLatchesImage(MachineContext& m);
void loadIoLatchesImage(MachineContext& m, const uint8_t* image);

}  // namespace vexo
