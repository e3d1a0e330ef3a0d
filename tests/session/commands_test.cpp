// The command dispatcher: check marks, guards against opening a dialog twice,
// hold brackets, and the request check.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "boot/loader.h"
#include "formats/file_kinds.h"
#include "formats/tape_recording.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "session/application.h"
#include "session_fixture.h"
#include "snapshot/snapshot_file.h"
#include "sound/sound.h"

namespace vexo::test {
namespace {

using Commands = SessionFixture;

TEST_F(Commands, InitialMarksFollowTheStartState) {
    setInitialMenuState(session);
    const std::map<int, bool> expected = {
        {commandMz80b, false},          {commandMz2000, true},      {commandGreenDisplay, true},
        {commandColourDisplay, false},  {commandMusicMode, true},   {commandPwmMode, false},
        {commandSoundOff, false},       {commandEchoOff, true},     {commandAt(commandEchoOff, 4), false},
        {commandPhysical, false},       {commandDelayPlay, false},  {commandKeyCursor2468, false},
        {commandKeyCursor00135, false}, {commandKeyTenKey0, false},
    };
    // at() throws for a command whose mark was never sent, so a missing mark cannot pass for an
    // unchecked one as it would with operator[].
    for (const auto& [command, checked] : expected) EXPECT_EQ(host.checks.at(command), checked) << command;
    EXPECT_EQ(host.titles, std::vector<std::string>{titleMz2000});
    EXPECT_FALSE(host.enables.at(commandDelayPlay));
}

TEST_F(Commands, ANewWindowGetsEveryMarkEvenWhenUnchanged) {
    runCommand(session, commandMz80b);
    runCommand(session, commandPhysical);
    // Emptying the fake host's record stands in for a fresh window. The session has already sent
    // these marks once, so a refresh that sent only differences would leave the new window's menu
    // blank.
    host.checks.clear();
    host.titles.clear();
    setInitialMenuState(session);  // the echo level returns to off; the rest stays as the state is
    // The full set is two machine modes, two monitors, three sound modes, seven echo items
    // (offsets 0 to 6), the physical view, delay play and three key options: 2 + 2 + 3 + 7 + 1 + 1
    // + 3 = 19.
    EXPECT_EQ(host.checks.size(), 19u);
    EXPECT_TRUE(host.checks.at(commandMz80b));
    EXPECT_FALSE(host.checks.at(commandMz2000));
    EXPECT_TRUE(host.checks.at(commandPhysical));
    EXPECT_TRUE(host.checks.at(commandEchoOff));
    EXPECT_EQ(host.titles, std::vector<std::string>{titleMz80b});
}

TEST_F(Commands, OnlyChangedMarksReachThePlatform) {
    runCommand(session, commandColourDisplay);
    EXPECT_EQ(host.checks, (std::map<int, bool>{{commandColourDisplay, true}, {commandGreenDisplay, false}}));
    host.checks.clear();
    // None of these leaves a different mark behind: the two pauses cancel out, the colour monitor
    // is already selected, and the tape command only opens a dialog.
    for (int command : {commandPause, commandPause, commandColourDisplay, commandTapeSetting})
        runCommand(session, static_cast<Command>(command));
    EXPECT_TRUE(host.checks.empty());
    EXPECT_TRUE(host.titles.empty());
    // An exclusive group sends two marks, the one that goes off and the one that comes on. The
    // other echo items were off before and stay silent.
    runCommand(session, commandAt(commandEchoOff, 2));
    EXPECT_EQ(host.checks, (std::map<int, bool>{{commandEchoOff, false}, {commandAt(commandEchoOff, 2), true}}));
}

TEST_F(Commands, SoundModeMarksAreExclusive) {
    struct Case {
        int command;
        uint8_t mode;
    };
    // The start state is music, so PWM comes first and music last. That way every row is a real
    // change of mode and not a repeat of the current one.
    for (const Case c : {Case{commandPwmMode, 2}, Case{commandSoundOff, 0}, Case{commandMusicMode, 1}}) {
        runCommand(session, static_cast<Command>(c.command));
        EXPECT_EQ(m->soundMode.load(), c.mode);
        EXPECT_EQ(host.checks[commandSoundOff], c.mode == 0);
        EXPECT_EQ(host.checks[commandMusicMode], c.mode == 1);
        EXPECT_EQ(host.checks[commandPwmMode], c.mode == 2);
    }
}

TEST_F(Commands, EchoLevelMovesTheMarkAndReachesTheSound) {
    // The menu labels count down while the offsets count up, so the label is 7 minus the offset:
    // offset 4 is "Level3" and offset 6 is "Level1". The session and the sound side both store the
    // offset, not the number in the label.
    runCommand(session, commandAt(commandEchoOff, 4));  // "Level3"
    EXPECT_EQ(currentEchoLevel(session), 4);
    EXPECT_FALSE(host.checks[commandEchoOff]);
    EXPECT_TRUE(host.checks[commandAt(commandEchoOff, 4)]);
    EXPECT_EQ(soundState((*m)).echoLevel.load(), 4);
    runCommand(session, commandAt(commandEchoOff, 6));  // "Level1"
    // The mark to clear is the one of the previous level, so the session has to remember where the
    // mark was before it moves it.
    EXPECT_FALSE(host.checks[commandAt(commandEchoOff, 4)]);
    EXPECT_TRUE(host.checks[commandAt(commandEchoOff, 6)]);
    EXPECT_EQ(currentEchoLevel(session), 6);
}

TEST_F(Commands, DisplayAndKeyOptionMarks) {
    runCommand(session, commandColourDisplay);
    EXPECT_EQ(m->colourMonitor.load(), 1u);
    EXPECT_TRUE(host.checks[commandColourDisplay]);
    EXPECT_FALSE(host.checks[commandGreenDisplay]);
    runCommand(session, commandGreenDisplay);
    EXPECT_EQ(m->colourMonitor.load(), 0u);
    EXPECT_TRUE(host.checks[commandGreenDisplay]);

    // Unlike the monitor pair above, where each command selects a fixed value, this command and
    // the next one flip their own flag, so the same command is sent twice to get back.
    runCommand(session, commandPhysical);
    EXPECT_EQ(m->physicalView.load(), 1);
    EXPECT_TRUE(host.checks[commandPhysical]);
    runCommand(session, commandPhysical);
    EXPECT_EQ(m->physicalView.load(), 0);
    EXPECT_FALSE(host.checks[commandPhysical]);

    runCommand(session, commandDelayPlay);
    EXPECT_EQ(m->delayPlay.load(), 1);
    EXPECT_TRUE(host.checks[commandDelayPlay]);
    runCommand(session, commandDelayPlay);
    EXPECT_EQ(m->delayPlay.load(), 0);
    EXPECT_FALSE(host.checks[commandDelayPlay]);
}

TEST_F(Commands, KeyOptionMarksFollowTheOptions) {
    struct Case {
        std::vector<int> commands;
        uint8_t options;
    };
    // Bit 0 and bit 1 exclude each other, while bit 2 is independent of both. In the sixth row the
    // options go 4, then 5, then 1, because the second ten-key command clears only its own bit. In
    // the last row they go 2, then 6.
    const Case cases[] = {
        {{commandKeyCursor2468}, 1},
        {{commandKeyCursor2468, commandKeyCursor00135}, 2},  // setting bit 1 clears bit 0
        {{commandKeyCursor00135, commandKeyCursor2468}, 1},  // and the other way round
        {{commandKeyCursor00135, commandKeyCursor00135}, 0},
        {{commandKeyTenKey0}, 4},
        {{commandKeyTenKey0, commandKeyCursor2468, commandKeyTenKey0}, 1},
        {{commandKeyCursor00135, commandKeyTenKey0}, 6},
    };
    for (const Case& c : cases) {
        // Each row starts from no options. The raw store bypasses the command path, so the options
        // are applied and the marks sent again by hand; otherwise the previous row's state would
        // carry over into this one.
        m->keyOptions.store(0);
        applyKeyOptions((*m));
        setInitialMenuState(session);
        for (int command : c.commands) runCommand(session, static_cast<Command>(command));
        EXPECT_EQ(m->keyOptions.load(), c.options);
        EXPECT_EQ(host.checks.at(commandKeyCursor2468), (c.options & 1) != 0) << int(c.options);
        EXPECT_EQ(host.checks.at(commandKeyCursor00135), (c.options & 2) != 0) << int(c.options);
        EXPECT_EQ(host.checks.at(commandKeyTenKey0), (c.options & 4) != 0) << int(c.options);
    }
}

// The title names the medium in use behind the mode.
TEST_F(Commands, TitleNamesTheMedium) {
    // The name is written straight into the machine, so nothing has told the window yet and the
    // title changes only with the refresh below. It shows just the part after the last slash, with
    // the space in the name kept.
    std::strcpy(m->currentFile, "/games/space invaders.wav");
    refreshMenuState(session);
    EXPECT_EQ(host.titles.back(), "Vexo-Trun    <<MZ-2000 Mode>>  -  space invaders.wav");
    m->currentFile[0] = 0;
    refreshMenuState(session);
    EXPECT_EQ(host.titles.back(), "Vexo-Trun    <<MZ-2000 Mode>>");
}

TEST_F(Commands, ModeSwitchOnlyFromTheOtherMode) {
    runCommand(session, commandMz2000);  // already MZ-2000: nothing
    EXPECT_TRUE(host.titles.empty());
    runCommand(session, commandMz80b);
    EXPECT_EQ(m->machineMode.load(), 1);
    EXPECT_EQ(host.titles.back(), "Vexo-Trun    <<MZ-80B Mode>>");
    EXPECT_TRUE(host.checks[commandMz80b]);
    EXPECT_FALSE(host.checks[commandMz2000]);
    // The number of titles is kept because the text alone could not show a needless update: a
    // second switch to MZ-80B would set the very same title again.
    const size_t titles = host.titles.size();
    runCommand(session, commandMz80b);  // already MZ-80B: nothing
    EXPECT_EQ(host.titles.size(), titles);
    runCommand(session, commandMz2000);
    EXPECT_EQ(m->machineMode.load(), 0);
    EXPECT_EQ(host.titles.back(), "Vexo-Trun    <<MZ-2000 Mode>>");
    EXPECT_FALSE(host.checks[commandMz80b]);
    EXPECT_TRUE(host.checks[commandMz2000]);
}

// A snapshot brings its mode and monitor back; the title and marks follow by
// every way a file is loaded: LOAD, a drop, and the start file on the boot thread.
TEST_F(Commands, LoadedSnapshotSetsTitleAndMarks) {
    const std::string file = ::testing::TempDir() + "session-marks.vexo";
    // Declares the test's own thread to be the UI thread. LOAD and the drop then update the window
    // directly, while a load on another thread has to leave a message in the queue.
    session.uiQueue.setUiThread();
    // The snapshot is taken in MZ-80B mode with the colour monitor, the opposite of the state set
    // before each load below, so all four marks have to change.
    runCommand(session, commandMz80b);
    runCommand(session, commandColourDisplay);
    ASSERT_TRUE(saveSnapshot((*m), file));

    const std::vector<std::function<void()>> loads = {
        [&] {
            // Scripts the file dialog's answer, so LOAD goes on as if the user had picked the
            // snapshot.
            host.fileAnswers = {file};
            runCommand(session, commandLoad);
        },
        [&] { onDropFiles(session, {file}); },
        [&] {
            // The thread is joined at once, so the load has finished before the check below. Empty
            // titles then mean that the update was queued, not that it is still on its way.
            std::thread boot([&] { loadFile((*m), file); });
            boot.join();
            EXPECT_TRUE(host.titles.empty());  // not from the boot thread...
            session.uiQueue.drain(
                [&](const UiMessage& msg) { dispatchUiMessage(session, msg); });  // ...but on the UI thread
        },
    };
    for (size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(i);
        runCommand(session, commandMz2000);
        runCommand(session, commandGreenDisplay);
        // Cleared after the two commands above, which send a title and marks of their own. What is
        // recorded from here on comes from the load alone.
        host.titles.clear();
        host.checks.clear();
        loads[i]();
        EXPECT_EQ(m->machineMode.load(), 1);
        EXPECT_EQ(host.titles, std::vector<std::string>{titleMz80b});
        EXPECT_EQ(host.checks, (std::map<int, bool>{{commandMz80b, true},
                                                    {commandMz2000, false},
                                                    {commandColourDisplay, true},
                                                    {commandGreenDisplay, false}}));
    }
    std::remove(file.c_str());
}

TEST_F(Commands, PauseTogglesUnlessTheBootMenuOwnsTheMachine) {
    runCommand(session, commandPause);
    EXPECT_EQ(m->paused.load(), 1u);
    EXPECT_EQ(m->processorHeld.load(), 1u);
    runCommand(session, commandPause);
    EXPECT_EQ(m->paused.load(), 0u);
    EXPECT_EQ(m->processorHeld.load(), 0u);

    // While the boot menu is active, pausing must leave both flags alone. The repaint request is
    // zeroed first so that the 1 seen afterwards can only come from this command.
    m->iplMenuActive.store(1);
    m->repaintRequest.store(0);
    runCommand(session, commandPause);
    EXPECT_EQ(m->paused.load(), 0u);
    EXPECT_EQ(m->processorHeld.load(), 0u);
    EXPECT_EQ(m->repaintRequest.load(), 1u);  // only the repaint
}

TEST_F(Commands, ResetLeavesPause) {
    runCommand(session, commandPause);
    runCommand(session, commandResetSwitch);
    // Both flags must fall together: with paused cleared but the hold left in place, the machine
    // would look as if it ran while its processor stood still.
    EXPECT_EQ(m->paused.load(), 0u);
    EXPECT_EQ(m->processorHeld.load(), 0u);
}

TEST_F(Commands, CancelledLoadReleasesTheProcessorAtOnce) {
    // With no file answer scripted, the dialog counts as cancelled. The hold that LOAD puts around
    // the dialog must then end without any waiting, hence the check that nothing slept.
    runCommand(session, commandLoad);
    ASSERT_EQ(host.fileDialogTitles.size(), 1u);
    EXPECT_EQ(host.fileDialogTitles[0], "MZ-2000 OBJECT File");
    EXPECT_EQ(m->processorHeld.load(), 0u);
    EXPECT_EQ(host.sleptMs, 0);
}

TEST_F(Commands, CancelledLoadKeepsAPausedMachinePaused) {
    runCommand(session, commandPause);
    runCommand(session, commandLoad);
    // Cancelling restores the hold that was there before LOAD instead of clearing it, or opening
    // and closing the dialog would quietly end a pause.
    EXPECT_EQ(m->processorHeld.load(), 1u);
    EXPECT_EQ(m->paused.load(), 1u);
}

// LOAD of a recording that does not boot leaves the machine running; the Tape
// menu's item puts a recording into the deck without a reset.
TEST_F(Commands, RecordingsFromLoadAndTheTapeMenu) {
    const std::string bad = ::testing::TempDir() + "session-bad-recording.wav";
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Four bytes are the start of a WAV header and nothing more. The extension sends the file to
    // the recording loader, which then finds no usable sound in it.
    std::fputs("RIFF", f);
    std::fclose(f);
    host.fileAnswers = {bad};
    runCommand(session, commandLoad);
    EXPECT_EQ(m->processorHeld.load(), 0u);
    EXPECT_FALSE(tapeInserted((*m)));

    // The writer and the WAV header are given the same sample rate. If they differed, the signal
    // would play back faster or slower than it was written.
    TapeSignalWriter writer(22050);
    writer.cycles(false, 2000);
    const std::string good = ::testing::TempDir() + "session-recording.wav";
    f = std::fopen(good.c_str(), "wb");
    const auto wav = writeWaveFile(writer.samples(), WaveFormat{22050});
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    host.fileAnswers = {good};
    // A marker in main memory: if inserting the tape reset the machine or loaded a program over
    // this address, the byte would not be sure to survive.
    m->mainRam[0x100] = 0x5A;
    runCommand(session, commandInsertTapeRecording);
    EXPECT_TRUE(tapeInserted((*m)));
    EXPECT_EQ(m->mainRam[0x100], 0x5A);
    std::remove(bad.c_str());
    std::remove(good.c_str());
}

TEST_F(Commands, UnknownCommandsAreIgnored) {
    // The ids cover both ends of the 16-bit range and several values in the 40000 range, where
    // real commands such as 40022 also lie, so a range test in the dispatcher would not be enough
    // to reject them.
    for (int command : {0, 101, 412, 40000, 40019, 40028, 40036, 65535})
        runCommand(session, static_cast<Command>(command));
    EXPECT_TRUE(host.checks.empty());
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Commands, DialogsAreNotOpenedTwice) {
    struct Case {
        int command;
        int dialog;
    };
    for (const Case c :
         {Case{commandAbout, dialogAbout}, Case{commandClock, dialogClock}, Case{commandTapeSetting, dialogTape},
          Case{commandVolume, dialogVolume}, Case{commandOptionCards, dialogOptionCards}}) {
        host.dialogs.clear();
        host.duringDialog = [&] {
            host.duringDialog = nullptr;
            runCommand(session, static_cast<Command>(c.command));  // the same command while its dialog is open
        };
        runCommand(session, static_cast<Command>(c.command));
        // One entry means that the nested command found the guard set and opened nothing.
        EXPECT_EQ(host.dialogs, std::vector<int>{c.dialog}) << c.command;
        // The guard has to be released when the dialog closes. If it stayed set, the list would
        // still hold one entry here.
        runCommand(session, static_cast<Command>(c.command));  // closed again: opens
        EXPECT_EQ(host.dialogs.size(), 2u) << c.command;
    }
    // About and Clock share the modal guard, while the tape, volume and option card dialogs each
    // have their own. All of them must be back at zero once the dialogs are closed.
    EXPECT_EQ(session.modalDialogOpen.load(), 0u);
    EXPECT_EQ(session.tapeDialogOpen.load(), 0u);
    EXPECT_EQ(session.volumeDialogOpen.load(), 0);
    EXPECT_EQ(session.boardsDialogOpen.load(), 0);
}

TEST_F(Commands, AboutAndClockShareOneGuardAndTakeTheKeysFromTheMachine) {
    // Starts as true so that the false expected below proves the hook ran while the About box was
    // open.
    bool keysDuring = true;
    host.duringDialog = [&] {
        keysDuring = session.keysToMachine.load();
        host.duringDialog = nullptr;
        runCommand(session, commandClock);  // the About box is open
    };
    runCommand(session, commandAbout);
    EXPECT_FALSE(keysDuring);
    EXPECT_EQ(host.dialogs, std::vector<int>{dialogAbout});
    EXPECT_TRUE(session.keysToMachine.load());

    // The flag is still false from the About box, so the true expected below must have been read
    // during the tape dialog.
    host.duringDialog = [&] { keysDuring = session.keysToMachine.load(); };
    runCommand(session, commandTapeSetting);  // the tape dialog leaves the keys with the machine
    EXPECT_TRUE(keysDuring);
}

TEST_F(Commands, ClockDialogAppliesOnOkAndTellsTheSoundAlways) {
    // The measured count sets the upper limit at a tenth of its value, here 200000 kHz, so the 8
    // MHz entered below is not cut down.
    m->maxClockCount.store(2000000);
    host.dialogScript = [](DialogModel& d) {
        // The cast holds because the clock dialog is the only one this test opens while the script
        // is set. The text is in MHz: "8" becomes 8000 kHz, 80000 T-states per tick and 1600000
        // per half.
        static_cast<ClockDialogModel&>(d).setEditText("8");
        d.ok();
        return 1;
    };
    runCommand(session, commandClock);
    EXPECT_EQ(m->cpuClockKhz.load(), 8000);
    EXPECT_EQ((*m).cpu.tStatesPerTick.load(), 80000);
    EXPECT_EQ(soundState((*m)).tStatesPerHalf.load(), 8000 * 200);

    host.dialogScript = [](DialogModel& d) {
        static_cast<ClockDialogModel&>(d).setEditText("20");
        d.cancel();
        return 0;
    };
    // Puts a value on the sound side that does not match the clock. Without it the 1600000 left
    // over from the first dialog would satisfy the last check even if Cancel did nothing.
    soundSetClock((*m), 1234);
    runCommand(session, commandClock);
    EXPECT_EQ(m->cpuClockKhz.load(), 8000);
    EXPECT_EQ((*m).cpu.tStatesPerTick.load(), 80000);
    EXPECT_EQ(soundState((*m)).tStatesPerHalf.load(), 8000 * 200);  // the sound side is set either way
}

TEST_F(Commands, DriveImageExtensions) {
    struct Case {
        const char* path;
        const char* message;  // empty: the image was offered to the drive
    };
    // The extension is judged before the file is opened, and without regard to case. A known one
    // therefore gets as far as the read error, while .img is refused by name. In the last row the
    // dot belongs to the folder, so only the part after the final slash may be searched.
    const Case cases[] = {
        {"/tmp/frontend-test-missing.D88", "DISK UNIT: Disk image file read open error"},
        {"/tmp/frontend-test-missing.d20", "DISK UNIT: Disk image file read open error"},
        {"/tmp/frontend-test-missing.2d", "DISK UNIT: Disk image file read open error"},
        {"/tmp/frontend-test-missing.img", "Error: Unknown extention filename"},
        {"/tmp/noextension", "Error: No extention filename"},
        {"/tmp/folder.d88/noextension", "Error: No extention filename"},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        host.fileAnswers = {c.path};
        // Offsets count from zero while the text shown counts from one, so offset 2 is "Drive 3".
        runCommand(session, commandAt(commandInsertDrive1, 2));
        EXPECT_EQ(host.fileDialogTitles.back(), "Drive 3 image file (MZ-2000)");
        ASSERT_EQ(host.messages.size(), 1u) << c.path;
        EXPECT_EQ(host.messages[0], c.message) << c.path;
    }
    host.messages.clear();
    runCommand(session, commandInsertDrive1);  // cancelled: nothing
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Commands, DriveMenuFollowsTheDrives) {
    // The items are brought up to date when the popup opens. With all four drives empty, a disk
    // can be inserted, but there is nothing to write back or eject.
    onMenuOpening(session, diskPopupPosition);
    for (int d = 0; d < 4; ++d) {
        EXPECT_TRUE(host.enables.at(commandAt(commandInsertDrive1, d)));
        EXPECT_FALSE(host.enables.at(commandAt(commandWriteBackDrive1, d)));
        EXPECT_FALSE(host.enables.at(commandAt(commandEjectDrive1, d)));
    }
    // Cleared first, so that any entry seen afterwards would have come from opening the other
    // popup.
    host.enables.clear();
    onMenuOpening(session, 4);  // another popup is not touched
    EXPECT_TRUE(host.enables.empty());
}

TEST_F(Commands, RequestCheckPostsResetThenIpl) {
    m->resetRequest.store(1);
    m->iplRequest.store(1);
    // Command 0 does nothing itself, yet the request check still runs after it. RESET is queued
    // ahead of IPL whenever both are waiting.
    onCommand(session, static_cast<Command>(0));  // any handled message ends with the check
    EXPECT_EQ(postedCommands(), (std::vector<int>{commandResetSwitch, commandIplSw}));
    EXPECT_EQ(m->resetRequest.load(), 0);
    EXPECT_EQ(m->iplRequest.load(), 0u);
    // Painting runs the same check. Since the flags were cleared when the commands were posted,
    // each request is delivered once and nothing is left to post here.
    onPaint(session);
    EXPECT_TRUE(postedCommands().empty());
}

// The program's own RESET and IPL start (port E2 through the 8255) reach the
// UI queue as it writes them, without waiting for a window event.
TEST_F(Commands, TheProgramsResetAndIplArePostedAsTheyAreWritten) {
    // The value 0x0A sets bits 1 and 3 and the later 0x00 clears both. RESET is posted when its
    // line rises and IPL when its line falls, so the second write, which also lowers the reset
    // line, posts IPL alone.
    portOut(m->cpu, 0xE2, 0x0A);  // IPL line high, reset line raised
    EXPECT_EQ(postedCommands(), (std::vector<int>{commandResetSwitch}));
    portOut(m->cpu, 0xE2, 0x00);  // IPL line low
    EXPECT_EQ(postedCommands(), (std::vector<int>{commandIplSw}));
}

TEST_F(Commands, DroppedFileGoesToTheLoaderFirstOnly) {
    // The second file is of a kind that LOAD accepts, yet it is not tried in place of the first.
    // The empty currentFile below shows that neither was taken.
    onDropFiles(session, {"/tmp/frontend-test-unknown.xyz", "/tmp/second.dat"});
    EXPECT_EQ(m->frameChanged.load(), 1u);
    EXPECT_TRUE(host.messages.empty());  // an unknown kind changes nothing
    EXPECT_STREQ(m->currentFile, "");

    const std::string program = ::testing::TempDir() + "frontend-drop.dat";
    // A .dat file is plain memory contents, so its single byte must turn up at address 0. The
    // temporary stream closes at the end of the statement, which puts the byte on disk before the
    // drop.
    std::ofstream(program, std::ios::binary) << '\x76';  // HALT
    // Set by hand so that the 0 expected after the drop shows that loading released the processor.
    m->processorHeld.store(1);
    onDropFiles(session, {program, "/tmp/second.dat"});
    EXPECT_EQ(m->mainRam[0], 0x76);
    EXPECT_EQ(std::string(m->currentFile), program);
    EXPECT_EQ(m->processorHeld.load(), 0u);  // started
    std::remove(program.c_str());
}

// LOAD's first filter shows every kind of file LOAD accepts, recordings too.
TEST(LoadFilter, AllLoadableFilesHoldsEveryKindLoadAccepts) {
    std::string patterns = allLoadableFilter.pattern;
    // Patterns are compared in lower case. The cast to unsigned char is needed because tolower()
    // is undefined for negative values other than EOF, which a plain char can hold.
    for (char& c : patterns) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* extension : {"dat", "mzt", "mtw", "mti", "wav", "vexo", "hex", "d88", "d20", "2d"}) {
        // Guards the list itself: an extension that the loader no longer accepts stops the test
        // here instead of demanding a useless filter entry.
        ASSERT_NE(fileKindFromName(std::string("x.") + extension), FileKind::notLoadable) << extension;
        // The semicolons added at both ends let the first and last patterns match like the others
        // and force whole entries: ";*.d8;" would not be found inside ";*.d88;".
        EXPECT_NE((";" + patterns + ";").find(std::string(";*.") + extension + ";"), std::string::npos) << extension;
    }
}

TEST_F(Commands, MenuTableHoldsEveryCommandOnce) {
    std::set<int> seen;
    // insert() returns false in second when the id is already in the set, so a command listed
    // twice fails with the text of its second item.
    for (const MenuItem& item : menuItems) EXPECT_TRUE(seen.insert(item.command).second) << item.text;
    EXPECT_EQ(seen.count(commandExit), 1u);
    // This and the next check use the last offset of their ranges, echo 6 and drive 4, so a range
    // cut short in the table is noticed.
    EXPECT_EQ(seen.count(commandAt(commandEchoOff, 6)), 1u);
    EXPECT_EQ(seen.count(commandAt(commandEjectDrive1, 3)), 1u);
    // Wrapping one side in std::string compares the characters; two plain char pointers would be
    // compared by address. The fixed indexes here and below also pin the order of both tables.
    EXPECT_EQ(std::string(menuItems[1].text), "終了");
    EXPECT_EQ(loadFilters[4].text, std::string("State Save Data(*.vexo)"));
}

}  // namespace
}  // namespace vexo::test
