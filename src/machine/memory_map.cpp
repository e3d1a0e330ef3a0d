/*
 * Switches the 4 KB pages of the processor's address space between main RAM and video memory, and
 * serves the accesses that land on video pages. A write to port E8 picks the window from bits 7
 * and 6, the map functions install page handlers, and those handlers reach the text or plane
 * buffer and report writes to the renderers. vramMapped, textVramSelected and graphicsBank record
 * what is mapped, so they must change together with the page table. In MZ-80B mode bit 6 of
 * latchE8 tells where the window sits, not textVramSelected.
 */
#include "machine/memory_map.h"

#include "cpu/processor.h"
#include "machine/bus_handlers.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr int textPageMz2000 = 13;        // D000
constexpr int firstPlanePageMz2000 = 12;  // C000-FFFF
constexpr int textHalf = 0x800;           // only the first 2 KB of the text page are wired

uint8_t* planeBuffer(MachineContext& m, int plane) {
    switch (plane) {
        case 1:
            return m.graphicsPlane1;
        case 2:
            return m.graphicsPlane2;
        case 3:
            return m.graphicsPlane3;
        default:
            return nullptr;
    }
}

// A page handler gets only a context and an address, so the plane number is fixed at compile time;
// showing another plane means installing other handlers.
template <int Plane>
uint8_t readPlane2000Page(void* context, uint16_t address) {
    return readPlane2000(busMachine(context), Plane, address);
}
template <int Plane>
void writePlane2000Page(void* context, uint16_t address, uint8_t value) {
    writePlane2000(busMachine(context), Plane, address, value);
}
template <int Plane>
uint8_t readPlane80bPage(void* context, uint16_t address) {
    return readPlane80b(busMachine(context), Plane, address);
}
template <int Plane>
void writePlane80bPage(void* context, uint16_t address, uint8_t value) {
    writePlane80b(busMachine(context), Plane, address, value);
}

struct PageHandlers {
    PageReadHandler read;
    PageWriteHandler write;
};

// Handlers of the plane selected by bank (MZ-2000: 1-3); none for other values.
PageHandlers plane2000Handlers(uint32_t bank) {
    switch (bank) {
        case 1:
            return {readPlane2000Page<1>, writePlane2000Page<1>};
        case 2:
            return {readPlane2000Page<2>, writePlane2000Page<2>};
        case 3:
            return {readPlane2000Page<3>, writePlane2000Page<3>};
        default:
            return {nullptr, nullptr};
    }
}

// MZ-80B: bank 0 is plane 1, bank 1 plane 2; none for other values.
PageHandlers plane80bHandlers(uint32_t bank) {
    switch (bank) {
        case 0:
            return {readPlane80bPage<1>, writePlane80bPage<1>};
        case 1:
            return {readPlane80bPage<2>, writePlane80bPage<2>};
        default:
            return {nullptr, nullptr};
    }
}

// Page 13 gives mainRam + D000. The null handlers replace those a video window left on the page.
void mapPageToRam(MachineContext& m, int page) {
    setMemoryPage(m.cpu, page, m.mainRam + page * 4096, nullptr, nullptr);
}

// MZ-80B: text page at textPage, the plane on the two pages after it.
void mapVram80b(MachineContext& m, int textPage) {
    // Starting from RAM removes the other window: a move from 5000 to D000 would otherwise leave
    // pages 5-7 on video handlers. This also zeroes vramMapped, so the flag is set last.
    mapAllRam(m);
    setMemoryPage(m.cpu, textPage, nullptr, pageRead<readTextVram>, pageWrite<writeTextVram>);
    const PageHandlers h = plane80bHandlers(m.graphicsBank);
    setMemoryPage(m.cpu, textPage + 1, nullptr, h.read, h.write);
    setMemoryPage(m.cpu, textPage + 2, nullptr, h.read, h.write);
    m.vramMapped = 1;
}

}  // namespace

uint8_t readTextVram(MachineContext& m, uint16_t address) {
    const int offset = address & 0x0FFF;
    // D7FF gives offset 7FF, the last byte stored; D800 gives 800, which reads 0 and drops writes
    // without a notice.
    if (offset >= textHalf) return 0;
    return m.textVram[offset];
}

void writeTextVram(MachineContext& m, uint16_t address, uint8_t value) {
    const int offset = address & 0x0FFF;
    if (offset >= textHalf) return;
    m.textVram[offset] = value;
    m.videoWriteNotices.textWritten(m, static_cast<uint16_t>(offset));
}

// The mask turns C000-FFFF into offsets 0-3FFF. A plane number without a buffer reads FF and
// ignores writes.
uint8_t readPlane2000(MachineContext& m, int plane, uint16_t address) {
    const uint8_t* p = planeBuffer(m, plane);
    return p ? p[address & 0x3FFF] : 0xFF;
}

void writePlane2000(MachineContext& m, int plane, uint16_t address, uint8_t value) {
    uint8_t* p = planeBuffer(m, plane);
    if (!p) return;
    const uint16_t offset = address & 0x3FFF;
    // Stored before the notice, so a renderer that looks at the buffer finds the new byte.
    p[offset] = value;
    m.videoWriteNotices.planeWritten2000(m, plane, offset, value);
}

// With 13 offset bits, 6000 and E000 both give 0, so the low and high windows reach the same
// bytes.
uint8_t readPlane80b(MachineContext& m, int plane, uint16_t address) {
    const uint8_t* p = planeBuffer(m, plane);
    return p ? p[address & 0x1FFF] : 0xFF;
}

void writePlane80b(MachineContext& m, int plane, uint16_t address, uint8_t value) {
    uint8_t* p = planeBuffer(m, plane);
    if (!p) return;
    const uint16_t offset = address & 0x1FFF;
    p[offset] = value;
    m.videoWriteNotices.planeWritten80b(m, plane, offset, value);
}

void mapAllRam(MachineContext& m) {
    for (int page = 0; page < 16; ++page) mapPageToRam(m, page);
    m.vramMapped = 0;
}

void mapTextVram2000(MachineContext& m) {
    // Touches page 13 alone. A graphics window has to be unmapped first, or pages 12, 14 and 15
    // would stay on the plane.
    setMemoryPage(m.cpu, textPageMz2000, nullptr, pageRead<readTextVram>, pageWrite<writeTextVram>);
    m.vramMapped = 1;
    m.textVramSelected = 1;
}

void unmapTextVram2000(MachineContext& m) {
    mapPageToRam(m, textPageMz2000);
    // textVramSelected keeps its old value; it counts only while vramMapped is set.
    m.vramMapped = 0;
}

void mapGraphicsVram2000(MachineContext& m) {
    const PageHandlers h = plane2000Handlers(m.graphicsBank);
    // Page 13 is among these, so the plane also replaces a mapped text page.
    for (int page = firstPlanePageMz2000; page < 16; ++page) setMemoryPage(m.cpu, page, nullptr, h.read, h.write);
    m.vramMapped = 1;
    m.textVramSelected = 0;
}

void unmapGraphicsVram2000(MachineContext& m) {
    for (int page = firstPlanePageMz2000; page < 16; ++page) mapPageToRam(m, page);
    m.vramMapped = 0;
}

void mapVram80bHigh(MachineContext& m) { mapVram80b(m, 13); }
void mapVram80bLow(MachineContext& m) { mapVram80b(m, 5); }

void unmapVram80b(MachineContext& m) { mapAllRam(m); }

void rebuildMapFromFlags(MachineContext& m) {
    // Both flags are copied first because mapAllRam clears vramMapped.
    const bool mapped = m.vramMapped != 0;
    const bool text = m.textVramSelected != 0;
    mapAllRam(m);
    if (!mapped) return;
    if (m.machineMode.load() != 0) {
        if (m.ioLatches->latchE8 & 0x40)
            mapVram80bLow(m);
        else
            mapVram80bHigh(m);
    } else if (text) {
        mapTextVram2000(m);
    } else {
        mapGraphicsVram2000(m);
    }
}

void writePioPortA2000(MachineContext& m, uint8_t, uint8_t value) {
    IoLatches& l = *m.ioLatches;
    // The port drives the decoding: every write applies bits 7 and 6, so the
    // map follows whenever it differs from what they ask for (the latch may
    // hold 1,1 from reset while every page is still RAM).
    const bool vram = value & 0x80;
    const bool text = value & 0x40;
    // With text mapped, a write of 80 asks for the plane: the text flag differs, so page 13 goes
    // back to RAM and pages 12-15 then get the plane. While RAM is mapped, textVramSelected is not
    // looked at.
    const bool current = vram ? m.vramMapped && (m.textVramSelected != 0) == text : !m.vramMapped;
    if (!current) {
        if (m.vramMapped) {
            if (m.textVramSelected)
                unmapTextVram2000(m);
            else
                unmapGraphicsVram2000(m);
        }
        if (vram) {
            if (text)
                mapTextVram2000(m);
            else
                mapGraphicsVram2000(m);
        }
    }
    l.scanAllRows.store((value & 0x10) ? 0 : 1);
    l.latchE8 = value;
}

void writePioPortA80b(MachineContext& m, uint8_t, uint8_t value) {
    IoLatches& l = *m.ioLatches;
    // As in MZ-2000 mode: the map follows the write whenever it differs. A
    // mapped window sits where the latch's bit 6 put it.
    const bool vram = value & 0x80;
    // The exclusive-or compares bit 6 with the previous write: C0 followed by 80 gives 40, so the
    // window moves from 5000 to D000. No unmapping is needed, as mapVram80b starts from RAM.
    const bool current = vram ? m.vramMapped && ((value ^ l.latchE8) & 0x40) == 0 : !m.vramMapped;
    if (!current) {
        if (!vram)
            unmapVram80b(m);
        else if (value & 0x40)
            mapVram80bLow(m);
        else
            mapVram80bHigh(m);
    }
    l.scanAllRows.store((value & 0x10) ? 0 : 1);
    // Stored only after the comparison above, which needs the old value.
    l.latchE8 = value;
}

uint8_t readPioPortA(MachineContext& m, uint8_t) { return m.ioLatches->latchE8; }

void switchGraphicsBank2000(MachineContext& m, uint8_t value) {
    if (value == m.graphicsBank) return;
    m.graphicsBank = value;
    // The installed handlers belong to the old plane, so a visible graphics window is mapped
    // again; otherwise the new bank waits for the next mapping.
    if (m.vramMapped && !m.textVramSelected) mapGraphicsVram2000(m);
}

void writeBankPortMapOnly(MachineContext& m, uint8_t, uint8_t value) {
    m.ioLatches->latchF7 = value & 0x0F;
    switchGraphicsBank2000(m, value);
}

}  // namespace vexo
