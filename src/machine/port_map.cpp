// The port maps of the two machine modes and the mode installs.
#include "cpu/processor.h"
#include "machine/device_hooks.h"
#include "machine/interval_timer.h"
#include "machine/lifecycle.h"
#include "machine/memory_map.h"
#include "machine/pio.h"
#include "machine/ppi8255.h"

namespace vexo {

namespace {

uint8_t readsZero(uint8_t) { return 0x00; }
uint8_t readsFF(uint8_t) { return 0xFF; }
void ignoresWrite(uint8_t, uint8_t) {}

// Forwarders to the subsystems that own these ports; the hook is looked up at
// each access, so it may be installed after the port map.
uint8_t fdcIn(uint8_t port) { return deviceHooks.fdcIn(port); }
void fdcOut(uint8_t port, uint8_t value) { deviceHooks.fdcOut(port, value); }
uint8_t waveIn(uint8_t port) { return deviceHooks.waveIn(port); }
void waveOut(uint8_t port, uint8_t value) { deviceHooks.waveOut(port, value); }
void backgroundOut(uint8_t port, uint8_t value) { deviceHooks.writeBackgroundPort(port, value); }
void textColourOut(uint8_t port, uint8_t value) { deviceHooks.writeTextColourPort(port, value); }
void planeDisplayOut(uint8_t port, uint8_t value) { deviceHooks.writePlaneDisplayPort(port, value); }
void bankOut(uint8_t port, uint8_t value) { deviceHooks.writeBankPort(port, value); }
void displayControl80bOut(uint8_t port, uint8_t value) { deviceHooks.writeDisplayControl80b(port, value); }

struct PortRow {
    uint8_t port;
    PortInHandler in;
    PortOutHandler out;
};

// Ports shared by both modes.
constexpr PortRow commonPorts[] = {
    {0xD8, fdcIn, fdcOut},          // controller status / command
    {0xD9, fdcIn, fdcOut},          // track
    {0xDA, fdcIn, fdcOut},          // sector
    {0xDB, fdcIn, fdcOut},          // data
    {0xDC, fdcIn, fdcOut},          // drive select
    {0xDD, fdcIn, fdcOut},          // side select
    {0xE1, readPortB, ignoresWrite},               // 8255 port B
    {0xE2, readPortC, writePortC},                 // 8255 port C
    {0xE3, readsZero, writeControl8255},           // 8255 control
    {0xE4, readTimerCounter, writeTimerCounter},   // 8253 counter 0
    {0xE5, readTimerCounter, writeTimerCounter},   // 8253 counter 1
    {0xE6, readTimerCounter, writeTimerCounter},   // 8253 counter 2
    {0xE7, readsZero, ignoresWrite},               // 8253 control
    {0xE9, readsZero, ignoresWrite},               // PIO port A control
    {0xEA, readKeyboardPort, writeKeyboardPort},   // PIO port B: key row
    {0xEB, readsZero, writePioControlB},           // PIO port B control
};

constexpr PortRow mz2000Ports[] = {
    {0x10, waveIn, waveOut},                       // diagnostic wave file
    {0x11, waveIn, waveOut},
    {0xE0, readsZero, writePortA2000},             // 8255 port A
    {0xE8, readPioPortA, writePioPortA2000},       // PIO port A
    {0xF4, readsFF, backgroundOut},                // background colour
    {0xF5, readsFF, textColourOut},                // text colour and priority
    {0xF6, readsFF, planeDisplayOut},              // plane display
    {0xF7, readsFF, bankOut},                      // graphics bank
};

// Ports 10 and 11 keep whatever is installed.
constexpr PortRow mz80bPorts[] = {
    {0xE0, readsZero, writePortA80B},              // 8255 port A
    {0xE8, readPioPortA, writePioPortA80b},        // PIO port A
    {0xF4, readsFF, displayControl80bOut},         // display control
    {0xF5, nullptr, nullptr},
    {0xF6, nullptr, nullptr},
    {0xF7, nullptr, nullptr},
};

template <size_t N>
void installPorts(const PortRow (&rows)[N]) {
    for (const PortRow& r : rows) setPortHandlers(r.port, r.in, r.out);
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
    deviceHooks.buildFrameMap2000();
}

void installMz80bMode() {
    installPorts(commonPorts);
    installPorts(mz80bPorts);
    setLatchDefaults(0x18, 0x10, 0);
    clearPioControl();
    deviceHooks.clearDeckSequence();
    deviceHooks.clearWindArmed();
    deviceHooks.buildFrameMap80b();
}

void installCurrentMode() {
    if (machine().machineMode.load() != modeMz2000) installMz80bMode();
    else installMz2000Mode();
}

void reapplyLatches() {
    const IoLatches& l = *machine().ioLatches;
    // The port E8 replay below equals its latch and so maps nothing; the
    // page table is rebuilt here from the restored map flags instead, so
    // that it shows what was mapped when the state was saved.
    rebuildMapFromFlags();
    if (machine().machineMode.load() != modeMz2000) {
        deviceHooks.clearDeckSequence();
        writePortA80B(0xE0, l.latchE0);
        writePortC(0xE2, l.latchE2);
        writePioPortA80b(0xE8, l.latchE8);
        displayControl80bOut(0xF4, l.latchF4);
        deviceHooks.buildFrameMap80b();
        return;
    }
    writePortA2000(0xE0, l.latchE0);
    writePortC(0xE2, l.latchE2);
    writePioPortA2000(0xE8, l.latchE8);
    backgroundOut(0xF4, l.latchF4);
    textColourOut(0xF5, l.latchF5);
    planeDisplayOut(0xF6, l.latchF6);
    bankOut(0xF7, l.latchF7);
    deviceHooks.buildFrameMap2000();
}

}  // namespace vexo
