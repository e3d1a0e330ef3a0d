// Alt-key commands: press only, no auto-repeat, the clock steps and their limits.
#include "session/alt_keys.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine/machine_context.h"
#include "session/application.h"
#include "session_fixture.h"
#include "sound/sound.h"

namespace vexo::test {
namespace {

using AltKeys = SessionFixture;

// The extended flag defaults to false because only the extended-key row and the keypad Enter check
// need it set.
HostKeyEvent keyOf(PcKey key, KeyAction action, bool alt, bool extended = false) {
    return {key, action, alt, extended};
}
// A first press with Alt held.
HostKeyEvent altPress(PcKey key) { return keyOf(key, KeyAction::press, true); }

// Each row after the first differs from the accepted press in exactly one field, so a failing row
// names the condition that onAltKey() missed.
TEST_F(AltKeys, OnlyAFirstPressWithAltCounts) {
    struct Case {
        const char* what;
        KeyAction action;
        bool alt;
        bool extended;
        bool counts;
    };
    const Case cases[] = {
        {"press", KeyAction::press, true, false, true},         {"auto-repeat", KeyAction::repeat, true, false, false},
        {"extended key", KeyAction::press, true, true, false},  {"release", KeyAction::release, true, false, false},
        {"without Alt", KeyAction::press, false, false, false},
    };
    for (const Case& c : cases) {
        // Alt+F12 posts RESET.
        EXPECT_EQ(onAltKey(session, keyOf(PcKey::f12, c.action, c.alt, c.extended)), c.counts) << c.what;
        // The count covers this row alone, which relies on postedCommands() emptying the queue as
        // it reads. Otherwise the RESET from the first row would still be there in the auto-repeat
        // row, which expects 0.
        EXPECT_EQ(postedCommands().size(), c.counts ? 1u : 0u) << c.what;
    }
    // Pressing Alt arrives as a key event of its own with the Alt flag set. It must not pass for a
    // command key.
    EXPECT_FALSE(onAltKey(session, altPress(PcKey::alt)));
}

// Goes through onHostKey(), the entry that chooses between command keys and the machine's matrix,
// so the repeat filter is checked on the full path and not just inside onAltKey().
TEST_F(AltKeys, HoldingAltF12ResetsOnce) {
    onHostKey(session, altPress(PcKey::f12));
    for (int i = 0; i < 5; ++i) onHostKey(session, keyOf(PcKey::f12, KeyAction::repeat, true));
    EXPECT_EQ(postedCommands(), std::vector<int>{commandResetSwitch});
}

TEST_F(AltKeys, KeysPostTheirCommands) {
    struct Case {
        PcKey key;
        std::vector<int> posted;
    };
    const Case cases[] = {
        {PcKey::f1, {commandPause}},
        {PcKey::f5, {commandIplSw}},
        {PcKey::f11, {commandColourDisplay}},
        {PcKey::f12, {commandResetSwitch}},
        {PcKey::f6, {commandInsertTapeRecording}},
        {PcKey::f7, {}},  // Alt+F7 does nothing
        {PcKey::a, {}},
    };
    for (const Case& c : cases) {
        onAltKey(session, altPress(c.key));
        // The unary plus promotes the uint8_t to int, so a failure prints the key's number instead
        // of a raw character.
        EXPECT_EQ(postedCommands(), c.posted) << +static_cast<uint8_t>(c.key);
    }
    // Alt+F11 picks the monitor that is not in use: colourMonitor 0 posts the colour command, 1
    // posts the green one. The loop above only posts commands and never runs them, so the flag has
    // to be stored by hand to reach the second case.
    m->colourMonitor.store(1);
    onAltKey(session, altPress(PcKey::f11));
    EXPECT_EQ(postedCommands(), std::vector<int>{commandGreenDisplay});
}

TEST_F(AltKeys, AltF3CyclesTheSoundModeThroughTheMenu) {
    const uint8_t start = m->soundMode.load();
    // There are three sound modes, so three presses must end at the mode the test started from.
    for (int i = 0; i < 3; ++i) {
        onAltKey(session, altPress(PcKey::f3));
        // The key only posts a command; soundMode changes when that command is handled. Without
        // this step each press would start from the same mode and the cycle would not move.
        for (int command : postedCommands()) onCommand(session, static_cast<Command>(command));
        // The three sound commands follow each other in mode order from commandSoundOff, so the
        // mode number serves as the offset to the item that must be checked: 0 off, 1 music, 2
        // PWM.
        EXPECT_TRUE(host.checks[commandAt(commandSoundOff, m->soundMode.load())]);
    }
    EXPECT_EQ(m->soundMode.load(), start);
    EXPECT_TRUE(host.checks[commandMusicMode]);
    EXPECT_FALSE(host.checks[commandPwmMode]);
}

TEST_F(AltKeys, AltF2TogglesTheInformationScreen) {
    onAltKey(session, altPress(PcKey::f2));
    EXPECT_EQ(m->infoScreen.load(), 1u);
    // The key changes the flag directly instead of posting a command, so it must also ask for the
    // repaint that makes the change visible.
    EXPECT_EQ(m->repaintRequest.load(), 1u);
    onAltKey(session, altPress(PcKey::f2));
    EXPECT_EQ(m->infoScreen.load(), 0u);
}

TEST_F(AltKeys, ClockStepsStayWithinTheLimits) {
    struct Case {
        int32_t clock;
        uint64_t maxCount;
        PcKey key;
        int32_t expected;
    };
    // A step is 1000 kHz, held between 1000 and the smaller of 100000 and maxCount / 10. From
    // 56500 with a count of 570000, the step gives 57500 and is cut to 57000. A count of 5000000
    // would allow 500000, so there the fixed limit of 100000 decides.
    const Case cases[] = {
        {4000, 1000000, PcKey::f9, 3000},                                          // Alt+F9
        {1000, 1000000, PcKey::f9, 1000},                                          // already the lowest
        {1500, 1000000, PcKey::f9, 1000},      {4000, 1000000, PcKey::f10, 5000},  // Alt+F10
        {100000, 5000000, PcKey::f10, 100000},                                     // the highest
        {57000, 570000, PcKey::f10, 57000},                                        // the measured top speed
        {56500, 570000, PcKey::f10, 57000},    {4000, 0, PcKey::f10, 4000},        // not measured yet: unchanged
    };
    for (const Case& c : cases) {
        m->cpuClockKhz.store(c.clock);
        m->maxClockCount.store(c.maxCount);
        onAltKey(session, altPress(c.key));
        EXPECT_EQ(m->cpuClockKhz.load(), c.expected) << c.clock << " " << +static_cast<uint8_t>(c.key);
        // A clock in kHz is T-states per millisecond, so the factor 10 gives 10 ms and the factor
        // 200 below gives 200 ms: 5000 kHz makes 50000 and 1000000. Both must be written even when
        // the clock stays put. The last row follows one that ended at 57000, stores 4000 directly,
        // and still expects 40000.
        EXPECT_EQ((*m).cpu.tStatesPerTick.load(), c.expected * 10);
        EXPECT_EQ(soundState((*m)).tStatesPerHalf.load(), int64_t{c.expected} * 200);
    }
}

TEST_F(AltKeys, MachineGetsKeysWithoutAltOnly) {
    onHostKey(session, keyOf(PcKey::c, KeyAction::press, false));  // C pressed
    // Rows are active low: an idle row reads 0xFF, and 0xF7 has only bit 3 cleared, the bit for C
    // in row 4.
    EXPECT_EQ(keyRow((*m), 4), 0xF7);
    onHostKey(session, keyOf(PcKey::c, KeyAction::release, false));
    EXPECT_EQ(keyRow((*m), 4), 0xFF);
    onHostKey(session, altPress(PcKey::c));  // with Alt: a command key, not the matrix's
    EXPECT_EQ(keyRow((*m), 4), 0xFF);
    session.keysToMachine.store(false);
    onHostKey(session,
              keyOf(PcKey::c, KeyAction::press, false));  // keys not routed to the machine: the matrix misses it...
    EXPECT_EQ(keyRow((*m), 4), 0xFF);
    // The press that restores the routing is itself lost, so only the next key reaches the matrix.
    EXPECT_TRUE(session.keysToMachine.load());  // ...and the key message routes them again
}

TEST_F(AltKeys, FullScreenToggleAndLeaveCommand) {
    onAltKey(session, altPress(PcKey::enter));
    EXPECT_TRUE(fullScreenActive(session));
    EXPECT_TRUE(host.full);
    EXPECT_FALSE(host.cursor);
    onAltKey(session, keyOf(PcKey::enter, KeyAction::press, true, true));  // keypad Enter: nothing
    EXPECT_TRUE(fullScreenActive(session));
    // Taken while still full screen, so the comparison below sees only what the leave command
    // itself repaints.
    const int repaints = host.repaints;
    runCommand(session, commandLeaveFullScreen);
    EXPECT_FALSE(fullScreenActive(session));
    EXPECT_FALSE(host.full);
    EXPECT_TRUE(host.cursor);
    EXPECT_EQ(host.repaints, repaints);           // 40022 does not rebuild the view
    runCommand(session, commandLeaveFullScreen);  // windowed already: nothing
    EXPECT_FALSE(host.full);
    onAltKey(session, altPress(PcKey::enter));
    onAltKey(session, altPress(PcKey::enter));  // leaving by the key rebuilds the view
    EXPECT_GT(host.repaints, repaints);
}

// Memory Dump and State Save write beside the medium: the status bar says
// where, a file of ours is replaced, any other file only when the user says so.
TEST_F(AltKeys, DumpAndStateSaveSayWhereAndAskBeforeReplacingOtherFiles) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexo-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Only the name matters, as game.mzt is never created. Both outputs append their suffix to the
    // whole name, giving game.mzt.dat and game.mzt.vexo.
    const std::string medium = (folder / "game.mzt").string();
    std::snprintf(m->currentFile, sizeof m->currentFile, "%s", medium.c_str());
    const auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    struct Kind {
        const char* name;
        PcKey key;
        std::string path;
        std::string written;  // the status text after a write
        std::string kept;     // after No
    };
    const Kind kinds[] = {
        {"memory dump", PcKey::f4, medium + ".dat", "Memory dump written: " + medium + ".dat",
         "Memory dump not written: " + medium + ".dat was kept"},
        {"state save", PcKey::f8, medium + ".vexo", "State saved: " + medium + ".vexo",
         "State not saved: " + medium + ".vexo was kept"},
    };
    // The order matters: the second case needs the file that the first one wrote. Both answer No,
    // so a question asked by mistake would also leave the file unwritten and show up in the status
    // text.
    const struct {
        const char* name;
        bool foreign;  // a file of the user's is there first
        MessageAnswer answer;
        bool replaced;
    } cases[] = {{"nothing there", false, MessageAnswer::no, true},
                 {"ours there", false, MessageAnswer::no, true},
                 {"the user's file, No", true, MessageAnswer::no, false},
                 {"the user's file, Yes", true, MessageAnswer::yes, true}};
    for (const Kind& k : kinds) {
        std::filesystem::remove(k.path);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            // Opening the stream truncates whatever the previous case left, and the temporary
            // closes at the end of the statement, so the notes are on disk before the key is
            // pressed.
            if (c.foreign) std::ofstream(k.path) << "my notes";
            host.messages.clear();
            host.statusMessages.clear();
            host.questionAnswer = c.answer;
            onAltKey(session, altPress(k.key));
            EXPECT_EQ(host.messages.size(), c.foreign ? 1u : 0u) << "asked only for the user's file";
            ASSERT_EQ(host.statusMessages.size(), 1u);
            EXPECT_EQ(host.statusMessages[0], c.replaced ? k.written : k.kept);
            EXPECT_EQ(contents(k.path) == "my notes", !c.replaced);
        }
    }
    host.questionAnswer = MessageAnswer::no;
    // The medium's name is cleared before its folder goes, so the session no longer points into a
    // deleted folder.
    m->currentFile[0] = 0;
    std::filesystem::remove_all(folder);
}

TEST_F(AltKeys, SnapshotSaveFailureIsReportedAndAPausedMachineStaysPaused) {
    const std::string bad = "/nonexistent-folder/frontend-test";
    saveSnapshotTo(session, bad + ".vexo");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Vexo-Trun: State Save Error"});
    EXPECT_EQ(m->processorHeld.load(), 0u);
    runCommand(session, commandPause);
    // Pause already holds the processor, so a failed save must put the hold back as it found it.
    // Clearing it outright would let the machine run while paused still reads 1.
    saveSnapshotTo(session, bad + ".vexo");
    EXPECT_EQ(m->processorHeld.load(), 1u);
    EXPECT_EQ(m->paused.load(), 1u);
}

}  // namespace
}  // namespace vexo::test
