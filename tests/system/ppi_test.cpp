// The 8255 on ports E0-E3, through the installed port tables.
#include <cstdio>
#include <vector>

#include "machine/machine_context.h"
#include "machine_fixture.h"
#include "media/tape_deck.h"
#include "system/ppi8255.h"

namespace vexo::test {
namespace {

using PpiTest = MachineFixture;

struct ControlCase {
    uint8_t before;
    uint8_t control;
    uint8_t after;
    bool ipl;
    bool reset;
};

TEST_F(PpiTest, ControlWordSetsAndClearsPortCBits) {
    const ControlCase cases[] = {
        {0x58, 0x0F, 0xD8, false, false},                                    // set bit 7
        {0xD8, 0x0E, 0x58, false, false},                                    // clear bit 7
        {0x58, 0x80, 0x58, false, false},                                    // mode words change nothing
        {0x58, 0x9B, 0x58, false, false}, {0x50, 0x07, 0x58, false, false},  // set bit 3: no IPL request
        {0x58, 0x06, 0x50, true, false},                                     // clear bit 3: IPL
        {0x58, 0x03, 0x58, false, true},  // set bit 1 with bit 3 set: reset, bit 1 reads 0
        {0x50, 0x03, 0x52, true, false},  // bit 3 clear: the IPL request wins, bit 1 stays
    };
    for (const ControlCase& c : cases) {
        latches().latchE2 = c.before;
        m.iplRequest.store(0);
        m.resetRequest.store(0);
        portOut(m.cpu, 0xE3, c.control);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.before) << " <- " << int(c.control));
        EXPECT_EQ(portIn(m.cpu, 0xE2), c.after);
        EXPECT_EQ(m.iplRequest.load() == 1, c.ipl);
        EXPECT_EQ(m.resetRequest.load() == 1, c.reset);
    }
    EXPECT_EQ(portIn(m.cpu, 0xE3), 0);
}

TEST_F(PpiTest, PortCDrivesBlanking) {
    latches().latchE0 = 0xF5;
    portOut(m.cpu, 0xE2, 0x5D);  // bit 0 on: blank; bit 2 on: speaker high
    EXPECT_EQ(m.graphicsOut, 0u);
    EXPECT_EQ(m.textOut, 0u);
    EXPECT_EQ(m.repaintRequest.load(), 1u);
    m.repaintRequest.store(0);
    portOut(m.cpu, 0xE2, 0x59);  // bit 0 unchanged: no repaint; speaker low
    EXPECT_EQ(m.repaintRequest.load(), 0u);
    portOut(m.cpu, 0xE2, 0x58);
    EXPECT_EQ(m.graphicsOut, 1u);
}

TEST_F(PpiTest, PortAWritersRepaintOnBit4) {
    portOut(m.cpu, 0xE0, 0xE7);  // bit 4 changes against F7
    EXPECT_EQ(m.repaintRequest.load(), 1u);
    EXPECT_EQ(m.refreshRequest.load(), 1u);
    m.repaintRequest.store(0);
    portOut(m.cpu, 0xE0, 0xE6);
    EXPECT_EQ(m.repaintRequest.load(), 0u);
    EXPECT_EQ(latches().latchE0, 0xE6);
    EXPECT_EQ(portIn(m.cpu, 0xE0), 0);
    installMz80bMode(m);
    portOut(m.cpu, 0xE0, 0x1A);
    EXPECT_EQ(latches().latchE0, 0x1A);
}

TEST_F(PpiTest, PortBBit0ReadsLowOnFourReadsInSixtyFour) {
    m.portBReads.store(0);
    std::vector<int> bit0;
    for (int i = 0; i < 70; ++i) bit0.push_back(portIn(m.cpu, 0xE1) & 1);
    for (int i = 0; i < 70; ++i) {
        const int n = i % 64;  // the 1st-4th and 65th-68th reads
        EXPECT_EQ(bit0[i], n < 4 ? 0 : 1) << "read " << i + 1;
    }
}

TEST_F(PpiTest, PortBShowsBreakKeyDeckAndFixedBits) {
    m.portBReads.store(10);
    EXPECT_EQ(portIn(m.cpu, 0xE1), 0xFF);           // no tape, deck stopped, BREAK up
    keyEvent(m, {PcKey::pause, KeyAction::press});  // BREAK (row 3 bit 7)
    EXPECT_EQ(portIn(m.cpu, 0xE1) & 0x80, 0);
    setTapeFile(m, std::tmpfile());  // the deck's bit 5: tape in
    const uint8_t b = portIn(m.cpu, 0xE1);
    EXPECT_EQ(b, 0x5F);
    EXPECT_EQ(latches().latchE1, b);
    closeTape(m);
    installMz80bMode(m);
    EXPECT_EQ(portIn(m.cpu, 0xE1) & 0x06, 0x06);
}

}  // namespace
}  // namespace vexo::test
