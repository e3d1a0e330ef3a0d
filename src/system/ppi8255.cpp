/*
 * Turns processor accesses to the 8255 ports into latch changes, deck and speaker calls, and
 * repaint, IPL and reset requests. A control word that sets or clears one bit becomes a whole port
 * C value and takes the same path as a direct write. Port B is assembled around the deck's bits,
 * so its two halves must run in order, once each per read.
 */
#include "system/ppi8255.h"

#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "sound/sound.h"

namespace vexo {

namespace {

constexpr int breakKeyRow = 3;

// Shared by both modes: bit 4 chooses the green display's palette.
void notePortA(MachineContext& m, uint8_t value) {
    // The comparison needs the old latch, so this runs before storePortA overwrites it: going from
    // 0xF7 to 0xE7 flips bit 4 and repaints, writing 0xF7 again does not.
    if ((value ^ m.ioLatches->latchE0) & 0x10) requestFullRepaint(m);
}

}  // namespace

void storePortA(MachineContext& m, uint8_t value) {
    notePortA(m, value);
    m.ioLatches->latchE0 = value;
}

uint8_t portBBeforeDeck(MachineContext& m) {
    m.portBReads.store((m.portBReads.load() & 0x3F) + 1);
    const uint8_t b = m.ioLatches->latchE1 & 0xFE;
    return static_cast<uint8_t>((b & 0x7F) | (keyRow(m, breakKeyRow) & 0x80));
}

uint8_t finishPortB(MachineContext& m, uint8_t b) {
    if (m.portBReads.load() > 4) b |= 0x01;
    m.ioLatches->latchE1 = b;
    return b;
}

uint8_t readPortC(MachineContext& m, uint8_t) { return m.ioLatches->latchE2; }

void storePortC(MachineContext& m, uint8_t value) {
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
    // Bit 3 low wins over bit 1: 0x02 requests IPL only, 0x0A requests a reset.
    if (!(value & 0x08)) {
        m.iplRequest.store(1);
        noticeMachineRequest(m);
    } else if (value & 0x02) {
        // Left high, the bit would come back through portCAfterControl and request another reset
        // at the next single-bit write.
        l.latchE2 = value & 0xFD;  // the reset line reads back low
        m.resetRequest.store(1);
        noticeMachineRequest(m);
    }
}

int portCAfterControl(MachineContext& m, uint8_t value) {
    if (value & 0x80) return -1;
    // From latch 0x58, control word 0x05 picks bit 2 and sets it, giving 0x5C.
    const int bit = (value >> 1) & 7;
    uint8_t c = m.ioLatches->latchE2;
    if (value & 1)
        c = static_cast<uint8_t>(c | (1u << bit));
    else
        c = static_cast<uint8_t>(c & ~(1u << bit));
    return c;
}

// ---- the ports as the processor sees them ----

void writePortA2000(MachineContext& m, uint8_t, uint8_t value) {
    deckPortA2000(m, value);
    storePortA(m, value);
}

void writePortA80B(MachineContext& m, uint8_t, uint8_t value) {
    deckPortA80B(m, value);
    storePortA(m, value);
}

uint8_t readPortB(MachineContext& m, uint8_t) { return finishPortB(m, deckPortB(m, portBBeforeDeck(m))); }

void writePortC(MachineContext& m, uint8_t, uint8_t value) {
    // The deck and the speaker get the value as written, not the latch, where storePortC may have
    // cleared bit 1.
    storePortC(m, value);
    deckPortC(m, value, m.ioLatches->latchE0);
    soundSpeakerWrite((value & 0x04) != 0, m);
}

void writeControl8255(MachineContext& m, uint8_t port, uint8_t value) {
    const int c = portCAfterControl(m, value);
    if (c >= 0) writePortC(m, port, static_cast<uint8_t>(c));
}

}  // namespace vexo
