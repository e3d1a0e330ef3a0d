// The machine's connections: after the wiring and the creation every port of
// both modes reaches the device that owns it, and the video-memory write
// notices reach the renderers instead of their do-nothing defaults.
#include <gtest/gtest.h>

#include "cpu/default_processor.h"
#include "host/quiet_platform.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine/pio.h"
#include "machine/ppi8255.h"
#include "media/floppy_controller.h"
#include "media/wave_port.h"
#include "session/application.h"
#include "system/machine_setup.h"
#include "system/port_tables.h"
#include "video/colour_table.h"
#include "video/display_ports.h"
#include "video/frame_render.h"

namespace vexo::test {
namespace {

struct Connection {
    uint8_t port;
    PortInHandler in;
    PortOutHandler out;
};

// Ports that answer the same in both modes.
const Connection commonConnections[] = {
    {0xD8, fdcPortIn, fdcPortOut},
    {0xD9, fdcPortIn, fdcPortOut},
    {0xDA, fdcPortIn, fdcPortOut},
    {0xDB, fdcPortIn, fdcPortOut},
    {0xDC, fdcPortIn, fdcPortOut},
    {0xDD, fdcPortIn, fdcPortOut},
    {0xE1, readPortB, nullptr},
    {0xE2, readPortC, writePortC},
    {0xE3, nullptr, writeControl8255},
    {0xE4, readTimerCounter, writeTimerCounter},
    {0xE5, readTimerCounter, writeTimerCounter},
    {0xE6, readTimerCounter, writeTimerCounter},
    {0xEA, readKeyboardPort, writeKeyboardPort},
    {0xEB, nullptr, writePioControlB},
    {0x10, wavePortIn, wavePortOut},
    {0x11, wavePortIn, wavePortOut},
};

const Connection mz2000Connections[] = {
    {0xE0, nullptr, writePortA2000},      {0xE8, readPioPortA, writePioPortA2000}, {0xF4, nullptr, writeBackgroundPort},
    {0xF5, nullptr, writeTextColourPort}, {0xF6, nullptr, writePlaneDisplayPort},  {0xF7, nullptr, writeBankPort},
};

const Connection mz80bConnections[] = {
    {0xE0, nullptr, writePortA80B},
    {0xE8, readPioPortA, writePioPortA80b},
    {0xF4, nullptr, writeDisplayControl80b},
};

// nullptr in a row means "not checked" (a constant answer of the port map).
template <size_t N>
void expectConnections(const Connection (&rows)[N], const char* mode) {
    for (const Connection& c : rows) {
        SCOPED_TRACE(testing::Message() << mode << " port " << std::hex << int(c.port));
        if (c.in) {
            EXPECT_EQ(cpu.ports[c.port].inHandler, c.in);
        }
        if (c.out) {
            EXPECT_EQ(cpu.ports[c.port].outHandler, c.out);
        }
    }
}

class Wiring : public ::testing::Test {
protected:
    QuietPlatform host;
    void SetUp() override { setPlatform(&host); }
    void TearDown() override { videoWriteNotices = {}; }
};

// The program's own start-up (the machine part of startApplication).
TEST_F(Wiring, NoConnectionIsLeftAtItsDefaultAfterStartUp) {
    videoWriteNotices = {};
    EXPECT_FALSE(machineWired());
    prepareMachine();
    EXPECT_TRUE(machineWired());
    expectConnections(commonConnections, "MZ-2000");
    expectConnections(mz2000Connections, "MZ-2000");

    machine().machineMode.store(modeMz80b);
    installMz80bMode();
    expectConnections(commonConnections, "MZ-80B");
    expectConnections(mz80bConnections, "MZ-80B");
    for (uint8_t port : {0xF5, 0xF6, 0xF7}) EXPECT_EQ(cpu.ports[port].outHandler, nullptr) << std::hex << int(port);
}

// A byte stored through the bus reaches the renderer, which asks for a refresh.
TEST_F(Wiring, TextWrittenThroughTheBusIsRendered) {
    wireMachine();
    MachineContext& m = createMachine(4000);
    createFrame();
    portOut(cpu, 0xE8, 0x13);
    portOut(cpu, 0xE8, 0xD3);  // text memory at D000
    m.refreshRequest.store(0);
    writeByte(cpu, 0xD000, 0x41);
    EXPECT_EQ(m.textVram[0], 0x41);
    EXPECT_EQ(m.refreshRequest.load(), 1u);
    destroyFrame();
}

}  // namespace
}  // namespace vexo::test
