// Memory map and banking: which 4 KB pages hold RAM, text memory or a
// graphics plane, and the port writers that switch them.
//
// MZ-2000: port E8 bits 7,6 = 1,1 put text memory at D000-DFFF; 1,0 put the
// plane chosen by port F7 at C000-FFFF. MZ-80B: 1,1 put text at 5000 and an
// 8 KB plane at 6000-7FFF; 1,0 put them at D000 and E000-FFFF; the plane is
// chosen by port F4 bit 0. RAM pages carry no handlers, so the bus serves
// them directly.
#pragma once

#include <cstdint>

namespace vexo {

// What the memory map tells the renderers as it happens: a byte stored in
// text memory at offset (0-2047), or in graphics plane 1-3 at offset
// (address AND 3FFF in MZ-2000 mode, AND 1FFF in MZ-80B mode). The wiring
// installs the renderers' functions; until then the writes only store.
struct MachineContext;
struct VideoWriteNotices {
    void (*textWritten)(MachineContext& m, uint16_t offset) = [](MachineContext&, uint16_t) {};
    void (*planeWritten2000)(MachineContext& m, int plane, uint16_t offset, uint8_t value) = [](MachineContext&, int,
                                                                                                uint16_t, uint8_t) {};
    void (*planeWritten80b)(MachineContext& m, int plane, uint16_t offset, uint8_t value) = [](MachineContext&, int,
                                                                                               uint16_t, uint8_t) {};
};

// ---- page handlers ----
uint8_t readTextVram(MachineContext& m, uint16_t address);
void writeTextVram(MachineContext& m, uint16_t address, uint8_t value);
uint8_t readPlane2000(MachineContext& m, int plane, uint16_t address);
void writePlane2000(MachineContext& m, int plane, uint16_t address, uint8_t value);
uint8_t readPlane80b(MachineContext& m, int plane, uint16_t address);
void writePlane80b(MachineContext& m, int plane, uint16_t address, uint8_t value);

// ---- map operations ----
void mapAllRam(MachineContext& m);
void mapTextVram2000(MachineContext& m);
void unmapTextVram2000(MachineContext& m);
void mapGraphicsVram2000(MachineContext& m);
void unmapGraphicsVram2000(MachineContext& m);
void mapVram80bHigh(MachineContext& m);
void mapVram80bLow(MachineContext& m);
void unmapVram80b(MachineContext& m);
// Rebuilds the page table from vramMapped, textVramSelected and graphicsBank
// (MZ-2000) or vramMapped and latchE8 bit 6 (MZ-80B), after a state restore.
void rebuildMapFromFlags(MachineContext& m);

// ---- port writers ----
// The MZ-2000 graphics-bank rule of port F7, given the whole byte written.
void switchGraphicsBank2000(MachineContext& m, uint8_t value);
// The memory-map side of port F7: latchF7 = value AND 0F, then switchGraphicsBank2000(m, value).
void writeBankPortMapOnly(MachineContext& m, uint8_t port, uint8_t value);
// Port E8 in MZ-2000 mode / MZ-80B mode: every write applies bits 7 and 6
// to the map (changing it when it differs from what they ask); bit 4 selects
// the scan of all key rows.
void writePioPortA2000(MachineContext& m, uint8_t port, uint8_t value);
void writePioPortA80b(MachineContext& m, uint8_t port, uint8_t value);
// Port E8 read: latchE8.
uint8_t readPioPortA(MachineContext& m, uint8_t port);

}  // namespace vexo
