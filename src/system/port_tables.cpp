// The port maps of the two machine modes and the mode installs.
#include "system/port_tables.h"

#include "cpu/processor.h"
#include "machine/bus_handlers.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/memory_map.h"
#include "machine/pio.h"
#include "media/floppy_controller.h"
#include "media/tape_deck.h"
#include "media/wave_port.h"
#include "sound/sound.h"
#include "system/ppi8255.h"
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
    {0xD8, portRead<fdcPortIn>, portWrite<fdcPortOut>},                // controller status / command
    {0xD9, portRead<fdcPortIn>, portWrite<fdcPortOut>},                // track
    {0xDA, portRead<fdcPortIn>, portWrite<fdcPortOut>},                // sector
    {0xDB, portRead<fdcPortIn>, portWrite<fdcPortOut>},                // data
    {0xDC, portRead<fdcPortIn>, portWrite<fdcPortOut>},                // drive select
    {0xDD, portRead<fdcPortIn>, portWrite<fdcPortOut>},                // side select
    {0xE1, portRead<readPortB>, ignoresWrite},                         // 8255 port B
    {0xE2, portRead<readPortC>, portWrite<writePortC>},                // 8255 port C
    {0xE3, readsZero, portWrite<writeControl8255>},                    // 8255 control
    {0xE4, portRead<readTimerCounter>, portWrite<writeTimerCounter>},  // 8253 counter 0
    {0xE5, portRead<readTimerCounter>, portWrite<writeTimerCounter>},  // 8253 counter 1
    {0xE6, portRead<readTimerCounter>, portWrite<writeTimerCounter>},  // 8253 counter 2
    {0xE7, readsZero, ignoresWrite},                                   // 8253 control
    {0xE9, readsZero, ignoresWrite},                                   // PIO port A control
    {0xEA, portRead<readKeyboardPort>, portWrite<writeKeyboardPort>},  // PIO port B: key row
    {0xEB, readsZero, portWrite<writePioControlB>},                    // PIO port B control
};

constexpr PortRow mz2000Ports[] = {
    {0x10, portRead<wavePortIn>, portWrite<wavePortOut>},  // diagnostic wave file
    {0x11, portRead<wavePortIn>, portWrite<wavePortOut>},
    {0xE0, readsZero, portWrite<writePortA2000>},                  // 8255 port A
    {0xE8, portRead<readPioPortA>, portWrite<writePioPortA2000>},  // PIO port A
    {0xF4, readsFF, portWrite<writeBackgroundPort>},               // background colour
    {0xF5, readsFF, portWrite<writeTextColourPort>},               // text colour and priority
    {0xF6, readsFF, portWrite<writePlaneDisplayPort>},             // plane display
    {0xF7, readsFF, portWrite<writeBankPort>},                     // graphics bank
};

// Ports 10 and 11 keep whatever is installed.
constexpr PortRow mz80bPorts[] = {
    {0xE0, readsZero, portWrite<writePortA80B>},                  // 8255 port A
    {0xE8, portRead<readPioPortA>, portWrite<writePioPortA80b>},  // PIO port A
    {0xF4, readsFF, portWrite<writeDisplayControl80b>},           // display control
    {0xF5, nullptr, nullptr},
    {0xF6, nullptr, nullptr},
    {0xF7, nullptr, nullptr},
};

template <size_t N>
void installPorts(MachineContext& m, const PortRow (&rows)[N]) {
    for (const PortRow& r : rows) setPortHandlers(m.cpu, r.port, r.in, r.out);
}

void setLatchDefaults(MachineContext& m, uint8_t e0, uint8_t e8, uint8_t f5) {
    IoLatches& l = *m.ioLatches;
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
void installMz2000PortsAndLatches(MachineContext& m) {
    installPorts(m, commonPorts);
    installPorts(m, mz2000Ports);
    setLatchDefaults(m, 0xF7, 0xD3, 7);
    clearPioControl(m);
}

void installMz2000Mode(MachineContext& m) {
    installMz2000PortsAndLatches(m);
    buildFrameMap2000(m);
}

void installMz80bMode(MachineContext& m) {
    installPorts(m, commonPorts);
    installPorts(m, mz80bPorts);
    setLatchDefaults(m, 0x18, 0x10, 0);
    clearPioControl(m);
    clearDeckSequence(m);
    clearWindArmed(m);
    buildFrameMap80b(m);
}

void installCurrentMode(MachineContext& m) {
    if (m.machineMode.load() != modeMz2000)
        installMz80bMode(m);
    else
        installMz2000Mode(m);
}

void reapplyLatches(MachineContext& m) {
    const IoLatches& l = *m.ioLatches;
    // The port E8 replay below equals its latch and so maps nothing; the
    // page table is rebuilt here from the restored map flags instead, so
    // that it shows what was mapped when the state was saved.
    rebuildMapFromFlags(m);
    if (m.machineMode.load() != modeMz2000) {
        clearDeckSequence(m);
        writePortA80B(m, 0xE0, l.latchE0);
        writePortC(m, 0xE2, l.latchE2);
        writePioPortA80b(m, 0xE8, l.latchE8);
        writeDisplayControl80b(m, 0xF4, l.latchF4);
        buildFrameMap80b(m);
        return;
    }
    writePortA2000(m, 0xE0, l.latchE0);
    writePortC(m, 0xE2, l.latchE2);
    writePioPortA2000(m, 0xE8, l.latchE8);
    writeBackgroundPort(m, 0xF4, l.latchF4);
    writeTextColourPort(m, 0xF5, l.latchF5);
    writePlaneDisplayPort(m, 0xF6, l.latchF6);
    writeBankPort(m, 0xF7, l.latchF7);
    buildFrameMap2000(m);
}

}  // namespace vexo
