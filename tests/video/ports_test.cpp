// Display-control ports F4-F7 of both modes.
#include "machine/machine_context.h"
#include "video/display_ports.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

struct Flags {
    uint32_t repaint, refresh, text;
};

// Takes plain copies of the three requests. The tests add them up, and a sum of 3 stands for all
// of them being raised to 1.
Flags flags(const MachineContext& m) { return {m.repaintRequest.load(), m.refreshRequest.load(), m.textDirty.load()}; }

// Called before a port write so that the flags seen afterwards come from that write and not from
// machine setup or the previous case.
void clearFlags(MachineContext& m) {
    m.repaintRequest = m.refreshRequest = m.textDirty = 0;
    m.plane1Dirty = m.plane2Dirty = m.plane3Dirty = 0;
}

TEST_F(VideoFixture, BackgroundPortKeepsTheLowNibble) {
    clearFlags(m);
    portOut(m.cpu, 0xF4, 0xF9);
    EXPECT_EQ(m.ioLatches->latchF4, 0x09);
    EXPECT_EQ(m.backgroundColour, 9u);
    EXPECT_EQ(flags(m).repaint + flags(m).refresh + flags(m).text, 3u);
}

TEST_F(VideoFixture, TextColourPortSetsPriorityAndColour) {
    struct Case {
        uint8_t value;
        uint32_t front, colour;
        bool changed;
    };
    // latchF5 starts at 7 in the MZ-2000 mode.
    for (Case c : {Case{0x07, 0, 7, false}, Case{0x0F, 1, 7, true}, Case{0x0F, 1, 7, false}, Case{0xF3, 0, 3, true}}) {
        clearFlags(m);
        portOut(m.cpu, 0xF5, c.value);
        EXPECT_EQ(m.graphicsFront, c.front) << int(c.value);
        EXPECT_EQ(m.textColour, c.colour) << int(c.value);
        EXPECT_EQ(m.ioLatches->latchF5, c.value & 0x0F);
        EXPECT_EQ(m.repaintRequest.load(), 1u);
        EXPECT_EQ(m.textDirty.load(), c.changed ? 1u : 0u) << int(c.value);
        EXPECT_EQ(m.refreshRequest.load(), c.changed ? 1u : 0u) << int(c.value);
    }
}

TEST_F(VideoFixture, PlaneDisplayPortShowsAndMarksPlanes) {
    struct Case {
        uint8_t value;
        uint32_t graphicsOut;
        uint8_t shown1, shown2, shown3;
    };
    // Bits 0-2 show planes 1-3, and a set bit 3 turns graphicsOut off. 0x72 is cut to 2, which
    // shows plane 2 alone. 0x0F still shows and marks the three planes although graphicsOut
    // becomes 0.
    for (Case c : {Case{0x08, 0, 0, 0, 0}, Case{0x05, 1, 0xFF, 0, 0xFF}, Case{0x0F, 0, 0xFF, 0xFF, 0xFF},
                   Case{0x72, 1, 0, 0xFF, 0}}) {
        clearFlags(m);
        portOut(m.cpu, 0xF6, c.value);
        EXPECT_EQ(m.ioLatches->latchF6, c.value & 0x0F);
        EXPECT_EQ(m.graphicsOut, c.graphicsOut) << int(c.value);
        EXPECT_EQ(m.plane1Shown, c.shown1);
        EXPECT_EQ(m.plane2Shown, c.shown2);
        EXPECT_EQ(m.plane3Shown, c.shown3);
        EXPECT_EQ(m.plane1Dirty.load(), c.shown1 ? 1u : 0u);
        EXPECT_EQ(m.plane2Dirty.load(), c.shown2 ? 1u : 0u);
        EXPECT_EQ(m.plane3Dirty.load(), c.shown3 ? 1u : 0u);
        EXPECT_EQ(flags(m).repaint + flags(m).refresh + flags(m).text, 3u);
    }
}

// The two stores keep different widths: 0x12 leaves 2 in the latch but 0x12 as the bank.
TEST_F(VideoFixture, BankPortLatchesTheNibbleAndBanksTheWholeByte) {
    portOut(m.cpu, 0xF7, 0x12);
    EXPECT_EQ(m.ioLatches->latchF7, 0x02);
    EXPECT_EQ(m.graphicsBank, 0x12u);
    portOut(m.cpu, 0xF7, 0x03);
    EXPECT_EQ(m.graphicsBank, 3u);
}

TEST_F(VideoFixture, Mz80bDisplayControl) {
    enter80b();
    struct Case {
        uint8_t value;
        uint8_t shown1, shown2;
        uint32_t bank;
    };
    // Bit 0 is the bank, bit 1 shows plane 1 and bit 2 shows plane 2. 0xFD has bit 1 clear and
    // bits 0 and 2 set, so plane 2 is shown, the bank is 1 and the latch holds 5.
    for (Case c : {Case{0x07, 0xFF, 0xFF, 1}, Case{0x02, 0xFF, 0, 0}, Case{0xFD, 0, 0xFF, 1}}) {
        clearFlags(m);
        // Preset to shown, so the 0 expected below can only come from the port write: this mode
        // hides plane 3 whatever the value.
        m.plane3Shown = 0xFF;
        portOut(m.cpu, 0xF4, c.value);
        EXPECT_EQ(m.plane1Shown, c.shown1) << int(c.value);
        EXPECT_EQ(m.plane2Shown, c.shown2) << int(c.value);
        EXPECT_EQ(m.plane3Shown, 0);
        EXPECT_EQ(m.graphicsBank, c.bank);
        EXPECT_EQ(m.ioLatches->latchF4, c.value & 0x07);
        EXPECT_EQ(m.plane1Dirty.load(), c.shown1 ? 1u : 0u);
        EXPECT_EQ(m.plane2Dirty.load(), c.shown2 ? 1u : 0u);
        EXPECT_EQ(flags(m).repaint + flags(m).refresh + flags(m).text, 3u);
    }
    // F5-F7 have no writer in this mode.
    const uint8_t before = m.ioLatches->latchF5;
    // F5 stands for the group here; the other two ports are not tried.
    portOut(m.cpu, 0xF5, 0x0F);
    EXPECT_EQ(m.ioLatches->latchF5, before);
}

}  // namespace
}  // namespace vexo::test
