// The key matrix, the key table and its options.
#include <memory>
#include <vector>

#include "machine/machine_context.h"
#include "machine_fixture.h"
#include "system/machine_setup.h"

namespace vexo::test {
namespace {

using KeyboardTest = MachineFixture;

constexpr uint8_t vkA = 0x41, vkB = 0x42, vkBack = 0x08, vkPause = 0x13, vkF11 = 0x7A, vkOneShot = 0xF0;
constexpr uint8_t vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28, vkNumpad0 = 0x60;

std::vector<uint8_t> machineRows(MachineContext& m) {
    std::vector<uint8_t> rows;
    for (int r = 0; r < machineKeyRows; ++r) rows.push_back(keyRow(m, r));
    return rows;
}

struct TablePlace {
    uint8_t vk;
    int row;
    int bit;
};

TEST_F(KeyboardTest, TableMapsHostKeysToMatrixBits) {
    const TablePlace places[] = {
        {0x70, 0, 0},  {0x79, 1, 1},  {0x68, 1, 2},  {0x6D, 1, 7},  {0x60, 2, 0},  {0x67, 2, 7},
        {0x1D, 3, 0},  {0x0D, 3, 2},  {0x13, 3, 7},  {0xBF, 4, 0},  {0x47, 4, 7},  {0x48, 5, 0},
        {0x57, 6, 7},  {0xE2, 7, 5},  {0xBC, 7, 7},  {0x30, 8, 0},  {0x39, 9, 1},  {0xDB, 9, 6},
        {0xDD, 10, 0}, {0x2E, 10, 3}, {0x22, 11, 0}, {0x1B, 11, 1}, {0x10, 11, 2}, {0x91, 11, 3},
    };
    for (const TablePlace& p : places) {
        keyEvent(m, {p.vk, KeyAction::press});
        EXPECT_EQ(keyRow(m, p.row), static_cast<uint8_t>(~(1 << p.bit))) << std::hex << +p.vk;
        keyEvent(m, {p.vk, KeyAction::release});
        EXPECT_EQ(keyRow(m, p.row), 0xFF) << std::hex << +p.vk;
        EXPECT_EQ(m.keyTable[p.vk].keyCode, p.vk);
    }
    EXPECT_EQ(m.keyTable[vkF11].row, 15);
    EXPECT_EQ(m.keyTable[vkF11].mask, 0xFF);
    EXPECT_EQ(m.keyTable[vkF11].keyCode, 0u);
}

TEST_F(KeyboardTest, PressRepeatReleaseAndAlt) {
    keyEvent(m, {vkA, KeyAction::press});
    keyEvent(m, {vkB, KeyAction::press});
    keyEvent(m, {vkA, KeyAction::release});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // B still pressed
    keyEvent(m, {vkA, KeyAction::repeat});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // auto-repeat changes nothing
    keyEvent(m, {vkA, KeyAction::press, true});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // Alt events are the front end's
    keyEvent(m, {vkB, KeyAction::release, true});
    EXPECT_EQ(keyRow(m, 4), 0xFB);  // released under Alt: stays pressed
    keyEvent(m, {vkB, KeyAction::release});
    EXPECT_EQ(keyRow(m, 4), 0xFF);
    keyEvent(m, {vkF11, KeyAction::press});
    EXPECT_EQ(machineRows(m), std::vector<uint8_t>(machineKeyRows, 0xFF));
}

TEST_F(KeyboardTest, BackspaceAndPauseShareTheBreakKey) {
    keyEvent(m, {vkBack, KeyAction::press});
    EXPECT_EQ(keyRow(m, 3), 0x7F);
    keyEvent(m, {vkPause, KeyAction::release});
    EXPECT_EQ(keyRow(m, 3), 0xFF);
}

TEST_F(KeyboardTest, OneShotKeyIsReleasedByTheNextEvent) {
    EXPECT_TRUE(keyEvent(m, {vkOneShot, KeyAction::repeat}));  // discarded by the host
    EXPECT_EQ(keyRow(m, 11), 0xFD);
    EXPECT_FALSE(keyEvent(m, {vkA, KeyAction::press}));
    EXPECT_EQ(keyRow(m, 11), 0xFF);
    EXPECT_EQ(keyRow(m, 4), 0xFD);
    EXPECT_TRUE(keyEvent(m, {vkOneShot, KeyAction::repeat}));
    EXPECT_FALSE(keyEvent(m, {vkOneShot, KeyAction::repeat}));  // a second event releases it
    EXPECT_EQ(keyRow(m, 11), 0xFF);
    // An event with Alt held releases it like any other.
    EXPECT_TRUE(keyEvent(m, {vkOneShot, KeyAction::repeat}));
    EXPECT_FALSE(keyEvent(m, {vkF11, KeyAction::press, true}));
    EXPECT_EQ(keyRow(m, 11), 0xFF);
}

// The KEY menu's toggles: c = cursor keys as 2468, d = as [00]135, z = ten-key 0 as [00].
struct OptionCase {
    const char* toggles;
    uint8_t options;
    TablePlace left, up, right, down, pad0;
};

TEST_F(KeyboardTest, OptionTogglesRewriteCursorAndPadZero) {
    const OptionCase cases[] = {
        {"", 0, {vkLeft, 3, 5}, {vkUp, 3, 3}, {vkRight, 3, 6}, {vkDown, 3, 4}, {vkNumpad0, 2, 0}},
        {"c", 1, {vkLeft, 2, 4}, {vkUp, 1, 2}, {vkRight, 2, 6}, {vkDown, 2, 2}, {vkNumpad0, 2, 0}},
        {"cd", 2, {vkLeft, 2, 1}, {vkUp, 2, 5}, {vkRight, 2, 3}, {vkDown, 1, 4}, {vkNumpad0, 2, 0}},
        {"dd", 0, {vkLeft, 3, 5}, {vkUp, 3, 3}, {vkRight, 3, 6}, {vkDown, 3, 4}, {vkNumpad0, 2, 0}},
        {"z", 4, {vkLeft, 3, 5}, {vkUp, 3, 3}, {vkRight, 3, 6}, {vkDown, 3, 4}, {vkNumpad0, 1, 4}},
        {"zcz", 1, {vkLeft, 2, 4}, {vkUp, 1, 2}, {vkRight, 2, 6}, {vkDown, 2, 2}, {vkNumpad0, 2, 0}},
        {"dcz", 5, {vkLeft, 2, 4}, {vkUp, 1, 2}, {vkRight, 2, 6}, {vkDown, 2, 2}, {vkNumpad0, 1, 4}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.toggles);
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
            EXPECT_EQ(m.keyTable[p.vk].row, p.row) << std::hex << +p.vk;
            EXPECT_EQ(m.keyTable[p.vk].mask, static_cast<uint8_t>(~(1 << p.bit))) << std::hex << +p.vk;
        }
        EXPECT_TRUE(host.checks.empty());  // the marks are the session's, set from keyOptions
    }
}

TEST_F(KeyboardTest, WatchCallsBackOnlyForFirstPressesInTheWatchedRow) {
    static std::vector<int> bits;
    bits.clear();
    setKeyWatch(m, 4, [](MachineContext&, uint8_t b) { bits.push_back(b); });
    keyEvent(m, {vkA, KeyAction::press});
    keyEvent(m, {vkA, KeyAction::repeat});
    keyEvent(m, {vkA, KeyAction::release});
    keyEvent(m, {0x48, KeyAction::press});  // H, row 5
    keyEvent(m, {vkB, KeyAction::press});
    EXPECT_EQ(bits, (std::vector<int>{0x02, 0x04}));
}

TEST_F(KeyboardTest, MatrixSurvivesResetAndModeSwitch) {
    keyEvent(m, {vkA, KeyAction::press});
    installMz80bMode(m);
    EXPECT_EQ(keyRow(m, 4), 0xFD);
}

}  // namespace
}  // namespace vexo::test
