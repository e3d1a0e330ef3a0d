// The port maps of the two machine modes, the mode installs, and the 8255's
// pins joined to the cassette deck and the speaker.
#include "system/port_tables.h"

#include "cpu/default_processor.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/memory_map.h"
#include "machine/pio.h"
#include "machine/ppi8255.h"
#include "media/floppy_controller.h"
#include "media/tape_deck.h"
#include "media/wave_port.h"
#include "sound/sound.h"
#include "video/display_ports.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

uint8_t readsZero(void*, uint8_t) { return 0x00; }
uint8_t readsFF(void*, uint8_t) { return 0xFF; }
void ignoresWrite(void*, uint8_t, uint8_t) {}

struct PortRow {
    uint8_t port;
    PortInHandler in;
    PortOutHandler out;
};

// Ports shared by both modes.
constexpr PortRow commonPorts[] = {
    {0xD8, fdcPortIn, fdcPortOut},                // controller status / command
    {0xD9, fdcPortIn, fdcPortOut},                // track
    {0xDA, fdcPortIn, fdcPortOut},                // sector
    {0xDB, fdcPortIn, fdcPortOut},                // data
    {0xDC, fdcPortIn, fdcPortOut},                // drive select
    {0xDD, fdcPortIn, fdcPortOut},                // side select
    {0xE1, readPortB, ignoresWrite},              // 8255 port B
    {0xE2, readPortC, writePortC},                // 8255 port C
    {0xE3, readsZero, writeControl8255},          // 8255 control
    {0xE4, readTimerCounter, writeTimerCounter},  // 8253 counter 0
    {0xE5, readTimerCounter, writeTimerCounter},  // 8253 counter 1
    {0xE6, readTimerCounter, writeTimerCounter},  // 8253 counter 2
    {0xE7, readsZero, ignoresWrite},              // 8253 control
    {0xE9, readsZero, ignoresWrite},              // PIO port A control
    {0xEA, readKeyboardPort, writeKeyboardPort},  // PIO port B: key row
    {0xEB, readsZero, writePioControlB},          // PIO port B control
};

constexpr PortRow mz2000Ports[] = {
    {0x10, wavePortIn, wavePortOut},                                             // diagnostic wave file
    {0x11, wavePortIn, wavePortOut},         {0xE0, readsZero, writePortA2000},  // 8255 port A
    {0xE8, readPioPortA, writePioPortA2000},                                     // PIO port A
    {0xF4, readsFF, writeBackgroundPort},                                        // background colour
    {0xF5, readsFF, writeTextColourPort},                                        // text colour and priority
    {0xF6, readsFF, writePlaneDisplayPort},                                      // plane display
    {0xF7, readsFF, writeBankPort},                                              // graphics bank
};

// Ports 10 and 11 keep whatever is installed.
constexpr PortRow mz80bPorts[] = {
    {0xE0, readsZero, writePortA80B},         // 8255 port A
    {0xE8, readPioPortA, writePioPortA80b},   // PIO port A
    {0xF4, readsFF, writeDisplayControl80b},  // display control
    {0xF5, nullptr, nullptr},
    {0xF6, nullptr, nullptr},
    {0xF7, nullptr, nullptr},
};

template <size_t N>
void installPorts(const PortRow (&rows)[N]) {
    for (const PortRow& r : rows) setPortHandlers(cpu, r.port, r.in, r.out);
}

void setLatchDefaults(uint8_t e0, uint8_t e8, uint8_t f5) {
    IoLatches& l = *machine().ioLatches;
    l.latchE0 = e0;
    l.latchE1 = 0xCE;
    l.latchE2 = 0x58;
    l.latchE3 = 0x82;
    for (auto& b : l.reserved12) b.store(0);
    l.latchE8 = e8;
    l.scanAllRows.store(0);
    l.latchF4 = 0;
    l.latchF5 = f5;
    l.latchF6 = 0;
    l.latchF7 = 0;
}

}  // namespace

void writePortA2000(void*, uint8_t, uint8_t value) {
    deckPortA2000(value);
    storePortA(value);
}

void writePortA80B(void*, uint8_t, uint8_t value) {
    deckPortA80B(value);
    storePortA(value);
}

uint8_t readPortB(void*, uint8_t) { return finishPortB(deckPortB(portBBeforeDeck())); }

void writePortC(void*, uint8_t, uint8_t value) {
    storePortC(value);
    deckPortC(value, machine().ioLatches->latchE0);
    soundSpeakerWrite((value & 0x04) != 0, machine());
}

void writeControl8255(void* context, uint8_t port, uint8_t value) {
    const int c = portCAfterControl(value);
    if (c >= 0) writePortC(context, port, static_cast<uint8_t>(c));
}

// Everything of the MZ-2000 install except the frame map (creation builds
// that once the memories exist).
void installMz2000PortsAndLatches() {
    installPorts(commonPorts);
    installPorts(mz2000Ports);
    setLatchDefaults(0xF7, 0xD3, 7);
    clearPioControl();
}

void installMz2000Mode() {
    installMz2000PortsAndLatches();
    buildFrameMap2000();
}

void installMz80bMode() {
    installPorts(commonPorts);
    installPorts(mz80bPorts);
    setLatchDefaults(0x18, 0x10, 0);
    clearPioControl();
    clearDeckSequence();
    clearWindArmed();
    buildFrameMap80b();
}

void installCurrentMode() {
    if (machine().machineMode.load() != modeMz2000)
        installMz80bMode();
    else
        installMz2000Mode();
}

void reapplyLatches() {
    const IoLatches& l = *machine().ioLatches;
    // The port E8 replay below equals its latch and so maps nothing; the
    // page table is rebuilt here from the restored map flags instead, so
    // that it shows what was mapped when the state was saved.
    rebuildMapFromFlags();
    if (machine().machineMode.load() != modeMz2000) {
        clearDeckSequence();
        writePortA80B(nullptr, 0xE0, l.latchE0);
        writePortC(nullptr, 0xE2, l.latchE2);
        writePioPortA80b(nullptr, 0xE8, l.latchE8);
        writeDisplayControl80b(nullptr, 0xF4, l.latchF4);
        buildFrameMap80b();
        return;
    }
    writePortA2000(nullptr, 0xE0, l.latchE0);
    writePortC(nullptr, 0xE2, l.latchE2);
    writePioPortA2000(nullptr, 0xE8, l.latchE8);
    writeBackgroundPort(nullptr, 0xF4, l.latchF4);
    writeTextColourPort(nullptr, 0xF5, l.latchF5);
    writePlaneDisplayPort(nullptr, 0xF6, l.latchF6);
    writeBankPort(nullptr, 0xF7, l.latchF7);
    buildFrameMap2000();
}

}  // namespace vexo
