// The Z80 PIO's key row port and its key-interrupt protocol.
#include "machine/pio.h"

#include <vector>

#include "machine/machine_context.h"
#include "machine_fixture.h"

namespace vexo::test {
namespace {

using PioTest = MachineFixture;

constexpr PcKey keyA = PcKey::a, keyB = PcKey::b, keySpace = PcKey::space, key0 = PcKey::digit0, key1 = PcKey::digit1,
                keyF1 = PcKey::f1;

// Keys read active low: a pressed key clears its bit in the row that the low four bits of port E8
// select.
TEST_F(PioTest, KeyboardPortReadsTheSelectedRow) {
    keyEvent(m, {keySpace, KeyAction::press});  // row 3 bit 1
    keyEvent(m, {keyF1, KeyAction::press});     // row 0 bit 0
    struct Case {
        uint8_t e8;
        uint8_t expected;
    };
    // With bit 4 of E8 set one row is read: 13 picks row 3 and gives FD, and rows without a
    // pressed key give FF. With bit 4 clear the rows are combined, so 03 gives FE and FD together,
    // which is FC.
    const Case cases[] = {{0x13, 0xFD}, {0x10, 0xFE}, {0x14, 0xFF}, {0x1C, 0xFF}, {0x1F, 0xFF}, {0x03, 0xFC}};
    for (const Case& c : cases) {
        portOut(m.cpu, 0xE8, c.e8);
        EXPECT_EQ(portIn(m.cpu, 0xEA), c.expected) << std::hex << int(c.e8);
    }
}

// Control bytes on EB and the resulting vector, monitor bits and pending flags.
struct PioControlCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t vector;
    uint8_t monitor;
    // 1 while the vector byte is still awaited.
    uint8_t vectorPending;
    // 1 while the next byte will be taken as the mask.
    uint8_t maskPending;
};

TEST_F(PioTest, ControlProtocol) {
    // The monitor bits are the complement of the mask: FE leaves 01, 7F leaves 80. In the case of
    // 97 twice, the second byte serves as the mask (complement 68) and also asks for another mask,
    // so the pending flag ends at 1.
    const PioControlCase cases[] = {
        {"vector", {0x03, 0x40}, 0x40, 0, 0, 0},
        {"odd byte is no vector", {0x03, 0x41}, 0, 0, 1, 0},
        {"vector after waiting", {0x03, 0x41, 0x42}, 0x42, 0, 0, 0},
        {"mask", {0x97, 0xFE}, 0, 0x01, 0, 0},
        {"97 as mask sets pending again", {0x97, 0x97}, 0, 0x68, 0, 1},
        {"CF clears all", {0x03, 0x40, 0x97, 0xFE, 0xCF}, 0, 0, 0, 0},
        {"B7 is an enable with mask", {0xB7, 0x7F}, 0, 0x80, 0, 0},
        {"87 has no mask", {0x87, 0xFE}, 0, 0, 0, 0},
    };
    for (const PioControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one machine, so a vector or pending flag left by one would change how
        // the next one's bytes are read.
        clearPioControl(m);
        for (uint8_t b : c.bytes) portOut(m.cpu, 0xEB, b);
        EXPECT_EQ(m.pioVector.load(), c.vector);
        EXPECT_EQ(m.pioMonitorBits.load(), c.monitor);
        EXPECT_EQ(m.pioVectorPending.load(), c.vectorPending);
        EXPECT_EQ(m.pioMaskPending.load(), c.maskPending);
    }
}

// The watch takes the row that is selected while the control bytes arrive, and later row changes
// on E8 do not move it.
TEST_F(PioTest, WatchedKeyRequestsTheInterruptWithTheVector) {
    portOut(m.cpu, 0xE8, 0x18);  // row 8
    for (uint8_t b : {0x03, 0x40, 0x97, 0xFE}) portOut(m.cpu, 0xEB, b);
    portOut(m.cpu, 0xE8, 0x14);  // the watched row stays 8
    struct Case {
        PcKey key;
        KeyAction action;
        bool interrupts;
    };
    // Mask FE watches bit 0 of row 8 alone, which is key 0. Only a real press of it counts, not a
    // repeat or a release.
    const Case cases[] = {
        {key1, KeyAction::press, false},   // another bit of row 8
        {keyB, KeyAction::press, false},   // another row
        {key0, KeyAction::repeat, false},  // auto-repeat
        {key0, KeyAction::release, false}, {key0, KeyAction::press, true},
    };
    for (const Case& c : cases) {
        // Cleared before each event, so a request from an earlier key cannot pass for this one's.
        m.cpu.pendingRequests.store(0);
        keyEvent(m, {c.key, c.action});
        EXPECT_EQ((m.cpu.pendingRequests.load() & requestInterruptBit) != 0, c.interrupts)
            << std::hex << +static_cast<uint8_t>(c.key);
    }
    EXPECT_EQ(m.cpu.dataBusByte.load(), 0x40u);

    // CF drops the vector and the monitor bits, so the same key press now requests nothing.
    portOut(m.cpu, 0xEB, 0xCF);
    m.cpu.pendingRequests.store(0);
    keyEvent(m, {key0, KeyAction::press});
    EXPECT_EQ(m.cpu.pendingRequests.load(), 0u);
}

TEST_F(PioTest, ModeInstallClearsControlStateButKeepsTheWatch) {
    portOut(m.cpu, 0xE8, 0x14);  // row 4
    for (uint8_t b : {0x03, 0x40, 0x97, 0xFD}) portOut(m.cpu, 0xEB, b);
    // Leaves a vector byte awaited, so that the install has a pending flag to clear as well as the
    // vector and the bits.
    portOut(m.cpu, 0xEB, 0x03);
    installMz80bMode(m);
    EXPECT_EQ(m.pioVector.load(), 0);
    EXPECT_EQ(m.pioMonitorBits.load(), 0);
    EXPECT_EQ(m.pioVectorPending.load(), 0);
    // The watch still calls back; the cleared monitor bits match no key.
    m.cpu.pendingRequests.store(0);
    keyEvent(m, {keyA, KeyAction::press});
    EXPECT_EQ(m.cpu.pendingRequests.load(), 0u);
}

}  // namespace
}  // namespace vexo::test
