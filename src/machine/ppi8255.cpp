/*
 * Keeps the 8255 port latches and derives repaint, blanking, IPL and reset requests from the bits
 * written. A port B read runs portBBeforeDeck first and finishPortB last, sharing the read
 * counter.
 */
#include "machine/ppi8255.h"

#include "machine/keyboard.h"
#include "machine/machine_context.h"

namespace vexo {

std::atomic<int> portBReads{0};

namespace {

constexpr int breakKeyRow = 3;

// Shared by both modes: bit 4 chooses the green display's palette.
void notePortA(uint8_t value) {
    MachineContext& m = machine();
    // Compares with the old latch, so storePortA must call this before storing.
    if ((value ^ m.ioLatches->latchE0) & 0x10) requestFullRepaint(m);
}

}  // namespace

void storePortA(uint8_t value) {
    notePortA(value);
    machine().ioLatches->latchE0 = value;
}

uint8_t portBBeforeDeck() {
    // Wraps from 64 to 1, since 64 AND 3F is 0.
    portBReads.store((portBReads.load() & 0x3F) + 1);
    const uint8_t b = machine().ioLatches->latchE1 & 0xFE;
    return static_cast<uint8_t>((b & 0x7F) | (keyRow(breakKeyRow) & 0x80));
}

uint8_t finishPortB(uint8_t b) {
    // Bit 0 was cleared in the first half, so counts 1-4 leave it 0.
    if (portBReads.load() > 4) b |= 0x01;
    machine().ioLatches->latchE1 = b;
    return b;
}

uint8_t readPortC(void*, uint8_t) { return machine().ioLatches->latchE2; }

void storePortC(uint8_t value) {
    MachineContext& m = machine();
    IoLatches& l = *m.ioLatches;
    const uint8_t old = l.latchE2;
    l.latchE2 = value;
    if ((old ^ value) & 0x01) {
        // Bit 0 = 1 blanks text and graphics.
        const uint32_t shown = (value & 0x01) ? 0 : 1;
        m.graphicsOut = shown;
        m.textOut = shown;
        m.repaintRequest.store(1);
    }
    // A low bit 3 requests IPL and takes precedence: bit 1 is then not examined.
    if (!(value & 0x08)) {
        m.iplRequest.store(1);
    } else if (value & 0x02) {
        l.latchE2 = value & 0xFD;  // the reset line reads back low
        m.resetRequest.store(1);
    }
}

int portCAfterControl(uint8_t value) {
    if (value & 0x80) return -1;
    // With latch 58, control byte 03 selects bit 1 and sets it, giving 5A. The latch itself is not
    // changed here.
    const int bit = (value >> 1) & 7;
    uint8_t c = machine().ioLatches->latchE2;
    if (value & 1)
        c = static_cast<uint8_t>(c | (1u << bit));
    else
        c = static_cast<uint8_t>(c & ~(1u << bit));
    return c;
}

}  // namespace vexo
