#include "machine/ppi8255.h"

#include "machine/device_hooks.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"

namespace vexo {

std::atomic<int> portBReads{0};

namespace {

constexpr int breakKeyRow = 3;
constexpr uint8_t speakerHigh = 160;
constexpr uint8_t speakerLow = 96;

// Shared by both modes: bit 4 chooses the green display's palette.
void notePortA(uint8_t value) {
    MachineContext& m = machine();
    if ((value ^ m.ioLatches->latchE0) & 0x10) {
        m.repaintRequest.store(1);
        m.refreshRequest.store(1);
    }
}

}  // namespace

void writePortA2000(uint8_t, uint8_t value) {
    notePortA(value);
    deviceHooks.deckPortA2000(value);
    machine().ioLatches->latchE0 = value;
}

void writePortA80B(uint8_t, uint8_t value) {
    notePortA(value);
    deviceHooks.deckPortA80B(value);
    machine().ioLatches->latchE0 = value;
}

uint8_t readPortB(uint8_t) {
    const int reads = (portBReads.load() & 0x3F) + 1;
    portBReads.store(reads);
    IoLatches& l = *machine().ioLatches;
    uint8_t b = l.latchE1 & 0xFE;
    b = static_cast<uint8_t>((b & 0x7F) | (keyRow(breakKeyRow) & 0x80));
    b = deviceHooks.deckPortB(b);  // bits 3, 5 and 6
    if (reads > 4) b |= 0x01;
    b |= 0x10;
    l.latchE1 = b;
    return b;
}

uint8_t readPortC(uint8_t) { return machine().ioLatches->latchE2; }

void writePortC(uint8_t, uint8_t value) {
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
    deviceHooks.deckPortC(value, l.latchE0);
    deviceHooks.soundSpeakerWrite((value & 0x04) ? speakerHigh : speakerLow);
    if (!(value & 0x08)) {
        m.iplRequest.store(1);
    } else if (value & 0x02) {
        l.latchE2 = value & 0xFD;  // the reset line reads back low
        m.resetRequest.store(1);
    }
}

void writeControl8255(uint8_t port, uint8_t value) {
    if (value & 0x80) return;  // mode set: every port has a fixed direction
    const int bit = (value >> 1) & 7;
    uint8_t c = machine().ioLatches->latchE2;
    if (value & 1) c = static_cast<uint8_t>(c | (1u << bit));
    else c = static_cast<uint8_t>(c & ~(1u << bit));
    writePortC(port, c);
}

}  // namespace vexo
