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
struct VideoWriteNotices {
    void (*textWritten)(uint16_t offset) = [](uint16_t) {};
    void (*planeWritten2000)(int plane, uint16_t offset, uint8_t value) = [](int, uint16_t, uint8_t) {};
    void (*planeWritten80b)(int plane, uint16_t offset, uint8_t value) = [](int, uint16_t, uint8_t) {};
};
extern VideoWriteNotices videoWriteNotices;

// ---- page handlers ----
uint8_t readTextVram(void* context, uint16_t address);
void writeTextVram(void* context, uint16_t address, uint8_t value);
uint8_t readPlane2000(int plane, uint16_t address);
void writePlane2000(int plane, uint16_t address, uint8_t value);
uint8_t readPlane80b(int plane, uint16_t address);
void writePlane80b(int plane, uint16_t address, uint8_t value);

// ---- map operations ----
void mapAllRam();
void mapTextVram2000();
void unmapTextVram2000();
void mapGraphicsVram2000();
void unmapGraphicsVram2000();
void mapVram80bHigh();
void mapVram80bLow();
void unmapVram80b();
// Rebuilds the page table from vramMapped, textVramSelected and graphicsBank
// (MZ-2000) or vramMapped and latchE8 bit 6 (MZ-80B), after a state restore.
void rebuildMapFromFlags();

// ---- port writers ----
// The MZ-2000 graphics-bank rule of port F7, given the whole byte written.
void switchGraphicsBank2000(uint8_t value);
// The memory-map side of port F7: latchF7 = value AND 0F, then switchGraphicsBank2000(value).
void writeBankPortMapOnly(uint8_t port, uint8_t value);
// Port E8 in MZ-2000 mode / MZ-80B mode: every write applies bits 7 and 6
// to the map (changing it when it differs from what they ask); bit 4 selects
// the scan of all key rows.
void writePioPortA2000(void* context, uint8_t port, uint8_t value);
void writePioPortA80b(void* context, uint8_t port, uint8_t value);
// Port E8 read: latchE8.
uint8_t readPioPortA(void* context, uint8_t port);

}  // namespace vexo
