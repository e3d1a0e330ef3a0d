// The key matrix, the key table and its options.
#include <memory>
#include <vector>

#include "machine/machine_context.h"
#include "machine_fixture.h"
#include "system/machine_setup.h"

namespace vexo::test {
namespace {

using KeyboardTest = MachineFixture;

// Shorthand for the keys used repeatedly below. pcOneShot is the key that the tests send only as a
// repeat, never as a press or release.
constexpr PcKey pcA = PcKey::a, pcB = PcKey::b, pcBack = PcKey::backspace, pcPause = PcKey::pause, pcF11 = PcKey::f11,
                pcOneShot = PcKey::eisu;
constexpr PcKey pcLeft = PcKey::left, pcUp = PcKey::up, pcRight = PcKey::right, pcDown = PcKey::down,
                pcPad0 = PcKey::pad0;

// The key's number is the table index; the cast to uint8_t keeps it within 0 to 255.
const KeyEntry& entry(const MachineContext& m, PcKey pc) { return m.keyTable[static_cast<uint8_t>(pc)]; }

// A snapshot of the whole matrix, row by row. The bits are active low: an idle row reads FF and a
// pressed key clears its bit.
std::vector<uint8_t> machineRows(MachineContext& m) {
    std::vector<uint8_t> rows;
    for (int r = 0; r < machineKeyRows; ++r) rows.push_back(keyRow(m, r));
    return rows;
}

// The place a PC key should have in the table. The bit is a position, while the table holds the
// inverted mask: bit 5 becomes DF.
struct TablePlace {
    PcKey pc;
    int row;
    int bit;
};

// By number: the numbers are what boards send and what indexes the table.
TEST_F(KeyboardTest, TableMapsHostKeysToMatrixBits) {
    const struct {
        uint8_t number;
        int row, bit;
    } places[] = {
        {0x70, 0, 0},  {0x79, 1, 1},  {0x68, 1, 2},  {0x6D, 1, 7},  {0x60, 2, 0},  {0x67, 2, 7},
        {0x1D, 3, 0},  {0x0D, 3, 2},  {0x13, 3, 7},  {0xBF, 4, 0},  {0x47, 4, 7},  {0x48, 5, 0},
        {0x57, 6, 7},  {0xE2, 7, 5},  {0xBC, 7, 7},  {0x30, 8, 0},  {0x39, 9, 1},  {0xDB, 9, 6},
        {0xDD, 10, 0}, {0x2E, 10, 3}, {0x22, 11, 0}, {0x1B, 11, 1}, {0x10, 11, 2}, {0x91, 11, 3},
    };
    for (const auto& p : places) {
        const PcKey pc = static_cast<PcKey>(p.number);
        keyEvent(m, {pc, KeyAction::press});
        // The cast cuts the inverted int back to one byte: for 79, row 1 bit 1, ~2 becomes FD.
        // Each key is released before the next is pressed, so a row never shows two of them.
        EXPECT_EQ(keyRow(m, p.row), static_cast<uint8_t>(~(1 << p.bit))) << std::hex << +p.number;
        keyEvent(m, {pc, KeyAction::release});
        EXPECT_EQ(keyRow(m, p.row), 0xFF) << std::hex << +p.number;
        EXPECT_EQ(m.keyTable[p.number].keyCode, p.number);
    }
    // A key with no place on the machine: mask FF has no zero bit, so pressing it clears nothing,
    // and its keyCode is 0 where mapped keys carry their own number.
    EXPECT_EQ(entry(m, pcF11).row, 15);
    EXPECT_EQ(entry(m, pcF11).mask, 0xFF);
    EXPECT_EQ(entry(m, pcF11).keyCode, 0u);
}

// The machine's keys at their places in the matrix, as its key scan reads them.
TEST_F(KeyboardTest, MachineKeysLandOnTheirRowAndBit) {
    const struct {
        MzKey key;
        int row, bit;
    } places[] = {
        {MzKey::f1, 0, 0},
        {MzKey::f10, 1, 1},
        {MzKey::pad00, 1, 4},
        {MzKey::padMinus, 1, 7},
        {MzKey::pad0, 2, 0},
        {MzKey::tab, 3, 0},
        {MzKey::cr, 3, 2},
        {MzKey::breakKey, 3, 7},
        {MzKey::slash, 4, 0},
        {MzKey::a, 4, 1},
        {MzKey::w, 6, 7},
        {MzKey::z, 7, 2},
        {MzKey::comma, 7, 7},
        {MzKey::digit0, 8, 0},
        {MzKey::digit9, 9, 1},
        {MzKey::leftBracket, 9, 6},
        {MzKey::rightBracket, 10, 0},
        {MzKey::instDel, 10, 3},
        {MzKey::grph, 11, 0},
        {MzKey::sftLock, 11, 1},
        {MzKey::shift, 11, 2},
        {MzKey::kana, 11, 3},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(static_cast<int>(p.key));
        EXPECT_EQ(mzKeyRow(p.key), p.row);
        EXPECT_EQ(mzKeyBit(p.key), p.bit);
        setMzKey(m, p.key, true);
        // The whole matrix is compared, not just the key's row, so a press that also touched
        // another row would fail. For pad00, row 1 must read EF and the others FF.
        std::vector<uint8_t> expected(machineKeyRows, 0xFF);
        expected[p.row] = static_cast<uint8_t>(~(1 << p.bit));
        EXPECT_EQ(machineRows(m), expected);
        setMzKey(m, p.key, false);
        EXPECT_EQ(machineRows(m), std::vector<uint8_t>(machineKeyRows, 0xFF));
    }
}

// A PC key through the standard table presses what the machine's key presses.
TEST_F(KeyboardTest, PcKeysPressTheirMachineKeys) {
    // Pairs of keys that must have the same effect. Some differ in name, such as semicolon to
    // colon and quote to caret, and both Pause and Backspace lead to the break key.
    const struct {
        PcKey pc;
        MzKey key;
    } cases[] = {
        {PcKey::shift, MzKey::shift}, {PcKey::pause, MzKey::breakKey}, {PcKey::backspace, MzKey::breakKey},
        {PcKey::pad7, MzKey::pad7},   {PcKey::enter, MzKey::cr},       {PcKey::semicolon, MzKey::colon},
        {PcKey::quote, MzKey::caret}, {PcKey::noConvert, MzKey::tab},  {PcKey::capsLock, MzKey::sftLock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pc));
        setMzKey(m, c.key, true);
        const std::vector<uint8_t> byName = machineRows(m);
        // The reference press must be lifted before the PC key goes down; otherwise a PC key that
        // did nothing would still match byName.
        setMzKey(m, c.key, false);
        keyEvent(m, {c.pc, KeyAction::press});
        EXPECT_EQ(machineRows(m), byName);
        EXPECT_TRUE(entryPresses(entry(m, c.pc), c.key));
        keyEvent(m, {c.pc, KeyAction::release});
        EXPECT_EQ(machineRows(m), std::vector<uint8_t>(machineKeyRows, 0xFF));
    }
}

// A is bit 1 and B is bit 2 of row 4, so both pressed read F9, B alone FB and neither FF. The
// third field of an event says that Alt is held; such an event leaves these keys as they are,
// whether it is a press or a release.
TEST_F(KeyboardTest, PressRepeatReleaseAndAlt) {
    keyEvent(m, {pcA, KeyAction::press});
    keyEvent(m, {pcB, KeyAction::press});
    keyEvent(m, {pcA, KeyAction::release});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // B still pressed
    keyEvent(m, {pcA, KeyAction::repeat});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // auto-repeat changes nothing
    keyEvent(m, {pcA, KeyAction::press, true});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // Alt events are the front end's
    keyEvent(m, {pcB, KeyAction::release, true});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // released under Alt: stays pressed
    keyEvent(m, {pcB, KeyAction::release});
    EXPECT_EQ(keyRow(m, 4), 0xFF);
    keyEvent(m, {pcF11, KeyAction::press});
    EXPECT_EQ(machineRows(m), std::vector<uint8_t>(machineKeyRows, 0xFF));
}

// Both keys clear bit 7 of row 3 and no count of presses is kept, so releasing Pause, which was
// never pressed here, also lifts the press made by Backspace.
TEST_F(KeyboardTest, BackspaceAndPauseShareTheBreakKey) {
    keyEvent(m, {pcBack, KeyAction::press});
    EXPECT_EQ(keyRow(m, 3), 0x7F);
    keyEvent(m, {pcPause, KeyAction::release});
    EXPECT_EQ(keyRow(m, 3), 0xFF);
}

// The key goes down on a repeat, and keyEvent answers true for it. The following event first lifts
// it and is then handled as usual, which is why A's press both restores row 11 to FF and brings
// row 4 to FD.
TEST_F(KeyboardTest, OneShotKeyIsReleasedByTheNextEvent) {
    EXPECT_TRUE(keyEvent(m, {pcOneShot, KeyAction::repeat}));  // discarded by the host
    EXPECT_EQ(keyRow(m, 11), 0xFD);
    EXPECT_FALSE(keyEvent(m, {pcA, KeyAction::press}));
    EXPECT_EQ(keyRow(m, 11), 0xFF);
    EXPECT_EQ(keyRow(m, 4), 0xFD);
    EXPECT_TRUE(keyEvent(m, {pcOneShot, KeyAction::repeat}));
    // The same key again only ends the earlier press: the answer is false and the key does not go
    // down anew.
    EXPECT_FALSE(keyEvent(m, {pcOneShot, KeyAction::repeat}));  // a second event releases it
    EXPECT_EQ(keyRow(m, 11), 0xFF);
    // An event with Alt held releases it like any other.
    EXPECT_TRUE(keyEvent(m, {pcOneShot, KeyAction::repeat}));
    EXPECT_FALSE(keyEvent(m, {pcF11, KeyAction::press, true}));
    EXPECT_EQ(keyRow(m, 11), 0xFF);
}

// The KEY menu's toggles: c = cursor keys as 2468, d = as [00]135, z = ten-key 0 as [00].
struct OptionCase {
    // Letters applied from left to right to a machine with no options set.
    const char* toggles;
    // The expected sum of the option bits: 1 for c, 2 for d and 4 for z.
    uint8_t options;
    TablePlace left, up, right, down, pad0;
};

// The two cursor options exclude each other and the later one wins: "cd" ends at 2, not 3.
// Toggling twice switches an option off, so "dd" gives 0 and "zcz" leaves 1. The z option is
// independent of them: in "dcz", c replaces d and z adds 4, giving 5.
TEST_F(KeyboardTest, OptionTogglesRewriteCursorAndPadZero) {
    const OptionCase cases[] = {
        {"", 0, {pcLeft, 3, 5}, {pcUp, 3, 3}, {pcRight, 3, 6}, {pcDown, 3, 4}, {pcPad0, 2, 0}},
        {"c", 1, {pcLeft, 2, 4}, {pcUp, 1, 2}, {pcRight, 2, 6}, {pcDown, 2, 2}, {pcPad0, 2, 0}},
        {"cd", 2, {pcLeft, 2, 1}, {pcUp, 2, 5}, {pcRight, 2, 3}, {pcDown, 1, 4}, {pcPad0, 2, 0}},
        {"dd", 0, {pcLeft, 3, 5}, {pcUp, 3, 3}, {pcRight, 3, 6}, {pcDown, 3, 4}, {pcPad0, 2, 0}},
        {"z", 4, {pcLeft, 3, 5}, {pcUp, 3, 3}, {pcRight, 3, 6}, {pcDown, 3, 4}, {pcPad0, 1, 4}},
        {"zcz", 1, {pcLeft, 2, 4}, {pcUp, 1, 2}, {pcRight, 2, 6}, {pcDown, 2, 2}, {pcPad0, 2, 0}},
        {"dcz", 5, {pcLeft, 2, 4}, {pcUp, 1, 2}, {pcRight, 2, 6}, {pcDown, 2, 2}, {pcPad0, 1, 4}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.toggles);
        // Toggles add up on a machine, so each case needs a new one; the reference below hides the
        // fixture's m. The host is still shared by the cases, hence the clearing of its checks.
        const std::unique_ptr<MachineContext> fresh = makeMachine(host, 4000);  // for this case alone
        MachineContext& m = *fresh;
        host.checks.clear();
        for (const char* t = c.toggles; *t != 0; ++t) {
            if (*t == 'c') toggleCursorAs2468(m);
            if (*t == 'd') toggleCursorAs00135(m);
            if (*t == 'z') toggleTenKey0As00(m);
        }
        EXPECT_EQ(m.keyOptions.load(), c.options);
        for (const TablePlace& p : {c.left, c.up, c.right, c.down, c.pad0}) {
            EXPECT_EQ(entry(m, p.pc).row, p.row) << std::hex << +static_cast<uint8_t>(p.pc);
            EXPECT_EQ(entry(m, p.pc).mask, static_cast<uint8_t>(~(1 << p.bit)))
                << std::hex << +static_cast<uint8_t>(p.pc);
        }
        EXPECT_TRUE(host.checks.empty());  // the marks are the session's, set from keyOptions
    }
}

TEST_F(KeyboardTest, WatchCallsBackOnlyForFirstPressesInTheWatchedRow) {
    // Static so that the lambda can reach it without a capture. It therefore outlives a run of the
    // test and is emptied first.
    static std::vector<int> bits;
    bits.clear();
    // The callback receives the bit as a mask, not as a number: A (bit 1) arrives as 02, B as 04
    // and G (bit 7) as 80. H lies in row 5 and must not be reported, however it is pressed.
    setKeyWatch(m, 4, [](MachineContext&, uint8_t b) { bits.push_back(b); });
    keyEvent(m, {pcA, KeyAction::press});
    keyEvent(m, {pcA, KeyAction::repeat});
    keyEvent(m, {pcA, KeyAction::release});
    keyEvent(m, {PcKey::h, KeyAction::press});  // row 5
    keyEvent(m, {pcB, KeyAction::press});
    EXPECT_EQ(bits, (std::vector<int>{0x02, 0x04}));
    // A machine key pressed by name is a press too; its release is not.
    setMzKey(m, MzKey::g, true);
    setMzKey(m, MzKey::g, false);
    setMzKey(m, MzKey::h, true);
    EXPECT_EQ(bits, (std::vector<int>{0x02, 0x04, 0x80}));
}

// The key is still down when the other mode's maps are installed, and the matrix must go on
// showing it until it is released.
TEST_F(KeyboardTest, MatrixSurvivesResetAndModeSwitch) {
    keyEvent(m, {pcA, KeyAction::press});
    installMz80bMode(m);
    EXPECT_EQ(keyRow(m, 4), 0xFD);
}

}  // namespace
}  // namespace vexo::test
