// Z80 programs (programs/*.asm, assembled at build time) driving the
// machine's hardware through its ports, as software on the machine does.
#include "machine/machine_context.h"
#include "machine_fixture.h"
#include "system/ppi8255.h"

namespace vexo::test {
namespace {

class ProgramTest : public MachineFixture {
protected:
    void SetUp() override {
        // Port 01 is the harness's clock: writing n lets n x 100000 T-states pass.
        setPortHandlers(m.cpu, 0x01, nullptr, [](void* machine, uint8_t, uint8_t v) {
            static_cast<MachineContext*>(machine)->cpu.totalTStates.fetch_add(v * 100000ull);
        });
    }

    void run(const char* name) {
        const std::vector<uint8_t> code = program(name);
        ASSERT_FALSE(code.empty()) << name;
        loadProgram(code);
        runUntilHalt();
    }

    std::vector<uint8_t> results(int count) { return {m.mainRam + 0x8000, m.mainRam + 0x8000 + count}; }
};

TEST_F(ProgramTest, Mz2000MapFollowsPortsE8AndF7) {
    m.mainRam[0xD000] = 0x99;
    m.mainRam[0xC000] = 0x12;
    m.mainRam[0xFFFF] = 0x34;
    run("map2000");
    EXPECT_EQ(results(7), (std::vector<uint8_t>{0x00, 0x41, 0x00, 0xFF, 0x12, 0x34, 0x13}));
    EXPECT_EQ(m.textVram[0], 0x41);
    EXPECT_EQ(m.textVram[0x100], 0);  // D900 was dropped
    EXPECT_EQ(m.graphicsPlane2[0], 0x55);
    EXPECT_EQ(m.graphicsPlane2[0x3FFF], 0xAA);
    EXPECT_EQ(m.mainRam[0xD000], 0x99);
}

TEST_F(ProgramTest, Mz80bMapPutsTextAndPlaneWherePortE8Says) {
    m.machineMode.store(1);
    installMz80bMode(m);
    m.mainRam[0xD000] = 0x77;
    run("map80b");
    EXPECT_EQ(results(3), (std::vector<uint8_t>{0x41, 0x77, 0x00}));
    EXPECT_EQ(m.graphicsPlane1[0], 0x11);
    EXPECT_EQ(m.graphicsPlane1[0x1000], 0x22);
    EXPECT_EQ(m.graphicsPlane1[1], 0x33);  // the bank change waited for port E8
    EXPECT_EQ(m.graphicsPlane2[0], 0x44);
    EXPECT_EQ(m.textVram[0], 0x41);
}

TEST_F(ProgramTest, ReadsKeyRowsThroughPortEA) {
    keyEvent(m, {PcKey::space, KeyAction::press});  // space: row 3 bit 1
    keyEvent(m, {PcKey::a, KeyAction::press});      // A: row 4 bit 1
    keyEvent(m, {PcKey::shift, KeyAction::press});  // shift: row 11 bit 2
    run("keyrow");
    EXPECT_EQ(results(3), (std::vector<uint8_t>{0xFD, 0xF9, 0xFF}));
}

TEST_F(ProgramTest, KeyInterruptInInterruptMode2) {
    run("keyint");
    ASSERT_TRUE(m.cpu.halted.load());
    EXPECT_EQ(m.pioVector.load(), 0x40);
    keyEvent(m, {PcKey::digit1, KeyAction::press});  // key 1: row 8 bit 1, not watched
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8100], 0);
    keyEvent(m, {PcKey::digit0, KeyAction::press});  // key 0: row 8 bit 0
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8100], 1);
    keyEvent(m, {PcKey::digit0, KeyAction::release});
    keyEvent(m, {PcKey::digit0, KeyAction::press});
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8100], 2);
}

TEST_F(ProgramTest, ReadsTimerCountersAtKnownTimes) {
    run("timer");
    // From counter 0's low-byte write to the first read: 11 + 7 + 11 + 7 + 11
    // T-states plus 4100000 from the harness: 32800 ticks of 125 T-states.
    // Counter 0: 32000 - 800 = 31200 (79E0); counter 1: 10 - 1 cycle = 9.
    EXPECT_EQ(results(4), (std::vector<uint8_t>{0xE0, 0x79, 0x09, 0x00}));
}

TEST_F(ProgramTest, TogglesPortCBitsThroughTheControlPort) {
    m.portBReads.store(20);
    run("ppi");
    EXPECT_EQ(results(4), (std::vector<uint8_t>{0xD8, 0x58, 0x00, 0xFF}));
    EXPECT_EQ(latches().latchE2, 0x5D);
    EXPECT_EQ(m.graphicsOut, 0u);
    EXPECT_EQ(latches().latchE2 & 0x04, 0x04) << "the speaker bit ends set";
}

}  // namespace
}  // namespace vexo::test
