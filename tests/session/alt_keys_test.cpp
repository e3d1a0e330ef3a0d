// Alt-key commands: press only, no auto-repeat, the clock steps and their limits.
#include "session/alt_keys.h"
#include "session/application.h"
#include "session_fixture.h"
#include "sound/sound.h"

namespace vexo::test {
namespace {

using AltKeys = SessionFixture;

constexpr uint32_t press = keystrokeFlags(false, false, true);

TEST_F(AltKeys, OnlyAFirstPressWithAltCounts) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool counts;
    };
    const Case cases[] = {
        {"press", press, true},
        {"press with a scan code", press | 0x003B0000, true},
        {"auto-repeat", keystrokeFlags(false, true, true), false},
        {"repeat count 2", press + 1, false},
        {"extended key", keystrokeFlags(false, false, true, true), false},
        {"release", keystrokeFlags(true, true, true), false},
        {"without Alt", keystrokeFlags(false, false, false), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(onAltKey(vkF1 + 11, c.flags), c.counts) << c.what;  // Alt+F12 posts RESET
        EXPECT_EQ(postedCommands().size(), c.counts ? 1u : 0u) << c.what;
    }
    EXPECT_FALSE(onAltKey(vkAlt, press));
}

TEST_F(AltKeys, HoldingAltF12ResetsOnce) {
    onHostKey(vkF1 + 11, press);
    for (int i = 0; i < 5; ++i) onHostKey(vkF1 + 11, keystrokeFlags(false, true, true));
    EXPECT_EQ(postedCommands(), std::vector<int>{commandResetSwitch});
}

TEST_F(AltKeys, KeysPostTheirCommands) {
    struct Case {
        uint32_t vk;
        std::vector<int> posted;
    };
    const Case cases[] = {
        {vkF1, {commandPause}},
        {vkF1 + 4, {commandIplSw}},
        {vkF1 + 10, {commandColourDisplay}},
        {vkF1 + 11, {commandResetSwitch}},
        {vkF1 + 5, {}},  // Alt+F6 and Alt+F7 do nothing
        {vkF1 + 6, {}},
        {0x41, {}},
    };
    for (const Case& c : cases) {
        onAltKey(c.vk, press);
        EXPECT_EQ(postedCommands(), c.posted) << c.vk;
    }
    m->colourMonitor.store(1);
    onAltKey(vkF1 + 10, press);
    EXPECT_EQ(postedCommands(), std::vector<int>{commandGreenDisplay});
}

TEST_F(AltKeys, AltF3CyclesTheSoundModeThroughTheMenu) {
    const uint8_t start = m->soundMode.load();
    for (int i = 0; i < 3; ++i) {
        onAltKey(vkF1 + 2, press);
        for (int command : postedCommands()) onCommand(command);
        EXPECT_TRUE(host.checks[commandSoundOff + m->soundMode.load()]);
    }
    EXPECT_EQ(m->soundMode.load(), start);
    EXPECT_TRUE(host.checks[commandMusicMode]);
    EXPECT_FALSE(host.checks[commandPwmMode]);
}

TEST_F(AltKeys, AltF2TogglesTheInformationScreen) {
    onAltKey(vkF1 + 1, press);
    EXPECT_EQ(m->infoScreen.load(), 1u);
    EXPECT_EQ(m->repaintRequest.load(), 1u);
    onAltKey(vkF1 + 1, press);
    EXPECT_EQ(m->infoScreen.load(), 0u);
}

TEST_F(AltKeys, ClockStepsStayWithinTheLimits) {
    struct Case {
        int32_t clock;
        uint64_t maxCount;
        uint32_t vk;
        int32_t expected;
    };
    const Case cases[] = {
        {4000, 1000000, vkF1 + 8, 3000},      // Alt+F9
        {1000, 1000000, vkF1 + 8, 1000},      // already the lowest
        {1500, 1000000, vkF1 + 8, 1000},
        {4000, 1000000, vkF1 + 9, 5000},      // Alt+F10
        {100000, 5000000, vkF1 + 9, 100000},  // the highest
        {57000, 570000, vkF1 + 9, 57000},     // the measured top speed
        {56500, 570000, vkF1 + 9, 57000},
        {4000, 0, vkF1 + 9, 4000},            // not measured yet: unchanged
    };
    for (const Case& c : cases) {
        m->cpuClockKhz.store(c.clock);
        m->maxClockCount.store(c.maxCount);
        onAltKey(c.vk, press);
        EXPECT_EQ(m->cpuClockKhz.load(), c.expected) << c.clock << " " << c.vk;
        EXPECT_EQ(cpu.tStatesPerTick.load(), c.expected * 10);
        EXPECT_EQ(soundState().tStatesPerHalf.load(), int64_t{c.expected} * 200);
    }
}

TEST_F(AltKeys, HookGetsKeysWithoutAltOnly) {
    onHostKey(0x43, keystrokeFlags(false, false, false));  // C pressed
    EXPECT_EQ(keyRow(4), 0xF7);
    onHostKey(0x43, keystrokeFlags(true, true, false));
    EXPECT_EQ(keyRow(4), 0xFF);
    onHostKey(0x43, press);  // with Alt: a command key, not the matrix's
    EXPECT_EQ(keyRow(4), 0xFF);
    removeKeyboardHook();
    onHostKey(0x43, keystrokeFlags(false, false, false));  // no hook: the matrix misses it...
    EXPECT_EQ(keyRow(4), 0xFF);
    EXPECT_TRUE(keyboardHookInstalled());  // ...and the key message installs it again
}

TEST_F(AltKeys, FullScreenToggleAndLeaveCommand) {
    onAltKey(vkReturn, press);
    EXPECT_TRUE(fullScreenActive());
    EXPECT_TRUE(host.full);
    EXPECT_FALSE(host.cursor);
    onAltKey(vkReturn, keystrokeFlags(false, false, true, true));  // keypad Enter: nothing
    EXPECT_TRUE(fullScreenActive());
    const int repaints = host.repaints;
    runCommand(commandLeaveFullScreen);
    EXPECT_FALSE(fullScreenActive());
    EXPECT_FALSE(host.full);
    EXPECT_TRUE(host.cursor);
    EXPECT_EQ(host.repaints, repaints);  // 40022 does not rebuild the view
    runCommand(commandLeaveFullScreen);  // windowed already: nothing
    EXPECT_FALSE(host.full);
    onAltKey(vkReturn, press);
    onAltKey(vkReturn, press);  // leaving by the key rebuilds the view
    EXPECT_GT(host.repaints, repaints);
}

TEST_F(AltKeys, SnapshotSaveFailureIsReportedAndAPausedMachineStaysPaused) {
    const std::string bad = "/nonexistent-folder/frontend-test";
    saveSnapshotTo(bad + ".vexo");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Vexo-Trun: State Save Error"});
    EXPECT_EQ(m->processorHeld.load(), 0u);
    runCommand(commandPause);
    saveSnapshotTo(bad + ".vexo");
    EXPECT_EQ(m->processorHeld.load(), 1u);
    EXPECT_EQ(m->paused.load(), 1u);
}

}  // namespace
}  // namespace vexo::test
