// The machine's connections: after the wiring and the creation every port of
// both modes reaches the device that owns it, and the video-memory write
// notices reach the renderers instead of their do-nothing defaults.
#include <gtest/gtest.h>

#include "cpu/processor.h"
#include "host/quiet_platform.h"
#include "machine/bus_handlers.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine/pio.h"
#include "machine_test.h"
#include "media/floppy_controller.h"
#include "media/wave_port.h"
#include "session/application.h"
#include "session/session.h"
#include "system/machine_setup.h"
#include "system/port_tables.h"
#include "system/ppi8255.h"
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
    {0xD8, portRead<fdcPortIn>, portWrite<fdcPortOut>},
    {0xD9, portRead<fdcPortIn>, portWrite<fdcPortOut>},
    {0xDA, portRead<fdcPortIn>, portWrite<fdcPortOut>},
    {0xDB, portRead<fdcPortIn>, portWrite<fdcPortOut>},
    {0xDC, portRead<fdcPortIn>, portWrite<fdcPortOut>},
    {0xDD, portRead<fdcPortIn>, portWrite<fdcPortOut>},
    {0xE1, portRead<readPortB>, nullptr},
    {0xE2, portRead<readPortC>, portWrite<writePortC>},
    {0xE3, nullptr, portWrite<writeControl8255>},
    {0xE4, portRead<readTimerCounter>, portWrite<writeTimerCounter>},
    {0xE5, portRead<readTimerCounter>, portWrite<writeTimerCounter>},
    {0xE6, portRead<readTimerCounter>, portWrite<writeTimerCounter>},
    {0xEA, portRead<readKeyboardPort>, portWrite<writeKeyboardPort>},
    {0xEB, nullptr, portWrite<writePioControlB>},
    {0x10, portRead<wavePortIn>, portWrite<wavePortOut>},
    {0x11, portRead<wavePortIn>, portWrite<wavePortOut>},
};

const Connection mz2000Connections[] = {
    {0xE0, nullptr, portWrite<writePortA2000>},        {0xE8, portRead<readPioPortA>, portWrite<writePioPortA2000>},
    {0xF4, nullptr, portWrite<writeBackgroundPort>},   {0xF5, nullptr, portWrite<writeTextColourPort>},
    {0xF6, nullptr, portWrite<writePlaneDisplayPort>}, {0xF7, nullptr, portWrite<writeBankPort>},
};

const Connection mz80bConnections[] = {
    {0xE0, nullptr, portWrite<writePortA80B>},
    {0xE8, portRead<readPioPortA>, portWrite<writePioPortA80b>},
    {0xF4, nullptr, portWrite<writeDisplayControl80b>},
};

// nullptr in a row means "not checked" (a constant answer of the port map).
template <size_t N>
void expectConnections(MachineContext& m, const Connection (&rows)[N], const char* mode) {
    for (const Connection& c : rows) {
        SCOPED_TRACE(testing::Message() << mode << " port " << std::hex << int(c.port));
        if (c.in) {
            EXPECT_EQ(m.cpu.ports[c.port].inHandler, c.in);
        }
        if (c.out) {
            EXPECT_EQ(m.cpu.ports[c.port].outHandler, c.out);
        }
    }
}

using Wiring = MachineTest<QuietPlatform>;

// The program's own start-up (the machine part of startApplication), on a
// machine the way the hosts make theirs.
TEST_F(Wiring, NoConnectionIsLeftAtItsDefaultAfterStartUp) {
    MachineContext& process = m;
    Session session(process);
    prepareMachine(session);
    EXPECT_TRUE(machineWired(process));
    expectConnections(process, commonConnections, "MZ-2000");
    expectConnections(process, mz2000Connections, "MZ-2000");

    process.machineMode.store(modeMz80b);
    installMz80bMode(process);
    expectConnections(process, commonConnections, "MZ-80B");
    expectConnections(process, mz80bConnections, "MZ-80B");
    for (uint8_t port : {0xF5, 0xF6, 0xF7})
        EXPECT_EQ(process.cpu.ports[port].outHandler, nullptr) << std::hex << int(port);
}

// A byte stored through the bus reaches the renderer, which asks for a refresh.
TEST_F(Wiring, TextWrittenThroughTheBusIsRendered) {
    wireMachine(m);
    createFrame(m);
    portOut(m.cpu, 0xE8, 0x13);
    portOut(m.cpu, 0xE8, 0xD3);  // text memory at D000
    m.refreshRequest.store(0);
    writeByte(m.cpu, 0xD000, 0x41);
    EXPECT_EQ(m.textVram[0], 0x41);
    EXPECT_EQ(m.refreshRequest.load(), 1u);
    destroyFrame(m);
}

}  // namespace
}  // namespace vexo::test
