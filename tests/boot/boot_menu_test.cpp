// The boot menu: stepped pass by pass with keys held in the key matrix and
// dialog answers from the test platform.
#include <cstdio>
#include <cstring>

#include "disk_helpers.h"
#include "formats/tape_recording.h"
#include "host/ui_commands.h"
#include "machine/machine_context.h"
#include "media_fixture.h"
#include "snapshot/snapshot_file.h"
#include "snapshot/snapshot_format.h"

namespace vexo::test {
namespace {

class BootMenu : public MediaFixture {
protected:
    void SetUp() override {
        MediaFixture::SetUp();
        m.iplMenuActive = 1;
        m.processorHeld = 1;
    }
    void hold(int row, uint8_t pattern) { m.keyMatrix[row].store(pattern); }
    void release() {
        for (auto& row : m.keyMatrix) row.store(0xFF);
    }
    // Runs passes a pass time apart, as the machine's loop does, until the
    // state is reached (or a limit); the test host's clock stands for
    // emulated time, which the loop hands the menu before each pass.
    void stepTo(unsigned state, int limit = 20) {
        for (int i = 0; i < limit && m.bootMenuState.load() != state; ++i) {
            host.sleepMs(bootPassMs);
            m.bootClockMs = host.monotonicMs();
            ASSERT_TRUE(bootMenuPass(m));
        }
        ASSERT_EQ(m.bootMenuState.load(), state);
    }
    // C on the main menu, up to the pass that answers the file dialog.
    void chooseCassette() {
        stepTo(1);
        hold(4, 0xF7);
        stepTo(11);
        release();
        stepTo(99);
    }
};

TEST_F(BootMenu, MainMenuTextsAtTheirOffsets) {
    m.textVram[3000] = 'Z';
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 1u);
    for (const BootText& t : {textTitle, textPress, textFloppy, textCassette, textVexoFile}) {
        EXPECT_EQ(textAt(t.offset, std::strlen(t.text)), t.text);
    }
    EXPECT_EQ(textAt(0, 38), "   Make ready Vexo-Trun Program  [IPL]");
    EXPECT_EQ(textAt(machineNameOffset, 40), "                                 MZ-2000");
    EXPECT_EQ(m.textVram[3000], 0) << "cleared first";
    EXPECT_EQ(m.textDirty.load(), 1u);
    EXPECT_EQ(m.repaintRequest.load(), 1u);

    m.machineMode = modeMz80b;
    m.bootMenuState = 0;
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(textAt(machineNameOffset, 39), "                                 MZ-80B");
}

TEST_F(BootMenu, RowFourChoices) {
    const std::pair<uint8_t, unsigned> cases[] = {
        {0xBF, 20}, {0xDF, 30}, {0xF7, 10}, {0xFE, 40}, {0xBE, 1} /* F with another key */, {0xFF, 1}};
    for (const auto& [pattern, next] : cases) {
        m.bootMenuState = 1;
        hold(4, pattern);
        ASSERT_TRUE(bootMenuPass(m));
        EXPECT_EQ(m.bootMenuState.load(), next) << std::hex << int(pattern);
    }
}

TEST_F(BootMenu, FloppyPathSelectsADriveAndBootsTheChosenDisk) {
    const auto path = file("menu.d88", masterDisk(textWriterProgram("FROM MENU")).d88());
    host.dialogAnswers = {path};
    ASSERT_TRUE(bootMenuPass(m));
    hold(4, 0xBF);
    stepTo(21);
    release();
    stepTo(22);
    EXPECT_EQ(textAt(textSelectDrive.offset, std::strlen(textSelectDrive.text)), textSelectDrive.text);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 22u) << "waits for a digit";
    hold(8, 0xFD);  // 1 on the main keys
    hold(2, 0xFB);  // 2 on the keypad: the later match wins
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 23u);
    EXPECT_EQ(m.diskDrives->selectedDrive.load(), 1);
    release();
    stepTo(50);
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "MZ-2000 FD File");
    stepTo(99);
    EXPECT_EQ(textAt(textLooking.offset, std::strlen(textLooking.text)), textLooking.text);
    EXPECT_EQ(textAt(textLetsFun.offset, std::strlen(textLetsFun.text)), textLetsFun.text);
    ASSERT_TRUE(bootMenuPass(m));  // state 99: load
    EXPECT_EQ(m.iplMenuActive.load(), 0u);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    EXPECT_FALSE(bootMenuPass(m)) << "the menu is done";
    EXPECT_EQ(m.mainRam[0x7FEC], 1);
    runUntilHalt();
    EXPECT_EQ(textAt(0, 9), "FROM MENU");
}

TEST_F(BootMenu, BreakWinsOverADigit) {
    m.bootMenuState = 22;
    hold(8, 0xFD);
    hold(3, 0x7F);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 0u);
}

TEST_F(BootMenu, CassettePathLoadsTheChosenTapeFile) {
    std::vector<uint8_t> tape = tapeHeaderBytes(0, 3, 0, 0);
    for (uint8_t b : {0x3E, 0x77, 0x76}) tape.push_back(b);
    host.dialogAnswers = {file("game.mzt", tape)};
    ASSERT_TRUE(bootMenuPass(m));
    hold(4, 0xF7);
    stepTo(11);
    release();
    stepTo(12);
    EXPECT_EQ(textAt(textSelectCmt.offset, std::strlen(textSelectCmt.text)), textSelectCmt.text);
    stepTo(50);
    EXPECT_EQ(host.dialogs.at(0).title, "MZ-2000 TAPE File");
    // "Looking" and "Let's fun" stay up half a second each while the passes go on.
    ASSERT_TRUE(bootMenuPass(m));
    ASSERT_EQ(m.bootMenuState.load(), 51u);
    const uint64_t looking = host.monotonicMs();
    stepTo(60);
    EXPECT_GE(host.monotonicMs() - looking, 500u) << "state 51 pauses";
    EXPECT_LE(host.monotonicMs() - looking, 600u);
    ASSERT_TRUE(bootMenuPass(m));
    ASSERT_EQ(m.bootMenuState.load(), 61u);
    const uint64_t letsFun = host.monotonicMs();
    stepTo(99);
    EXPECT_GE(host.monotonicMs() - letsFun, 500u) << "state 61 pauses";
    EXPECT_EQ(host.sleeps, std::vector<int>(host.sleeps.size(), bootPassMs)) << "the menu itself never sleeps";
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.iplMenuActive.load(), 0u);
    runUntilHalt();
    EXPECT_EQ(m.cpu.A, 0x77);
}

// C and a cassette recording: its boot program runs; a recording without tape
// signal leads back to the menu, and as start file it lets the menu follow.
TEST_F(BootMenu, CassettePathBootsARecording) {
    const auto program = textWriterProgram("RECORDED TITLE");
    std::vector<uint8_t> boot = tapeHeaderBytes(0x01, static_cast<uint16_t>(program.size()), 0x8000, 0x8000);
    boot.insert(boot.end(), program.begin(), program.end());
    TapeSignalWriter writer(22050);
    writer.file(std::span<const uint8_t>(boot).first(tapeHeaderSize),
                std::span<const uint8_t>(boot).subspan(tapeHeaderSize));
    TapeSignalWriter quiet(22050);
    quiet.silence(1);
    host.dialogAnswers = {file("quiet.wav", writeWaveFile(quiet.samples(), WaveFormat{22050})),
                          file("game.wav", writeWaveFile(writer.samples(), WaveFormat{22050}))};
    for (const bool boots : {false, true}) {
        SCOPED_TRACE(boots ? "game.wav" : "quiet.wav");
        host.messages.clear();
        chooseCassette();
        ASSERT_TRUE(bootMenuPass(m));
        if (!boots) {
            EXPECT_EQ(m.bootMenuState.load(), 0u);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].text, "no MZ tape signal found in quiet.wav");
            continue;
        }
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(m.iplMenuActive.load(), 0u);
        EXPECT_TRUE(tapeInserted(m));
        runUntilHalt();
        EXPECT_EQ(textAt(0, 14), "RECORDED TITLE");
    }
}

// The demo's own recording, chosen with C, boots as from a real tape: the
// first file starts and shows the demo's title.
TEST_F(BootMenu, CassettePathBootsTheDemoRecording) {
    host.dialogAnswers = {VEXO_SAMPLES_DIR "/demo.wav"};
    chooseCassette();
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(m.iplMenuActive.load(), 0u);
    EXPECT_TRUE(tapeInserted(m));
    const std::string title = "V E X O - T R U N";
    bool shown = false;
    for (int slice = 0; slice < 400 && !shown; ++slice) {
        for (int i = 0; i < 10000; ++i) step(m.cpu);
        shown = std::string(reinterpret_cast<const char*>(m.textVram), 80 * 25).find(title) != std::string::npos;
    }
    EXPECT_TRUE(shown);
}

TEST_F(BootMenu, VexoPathAndACancelledDialog) {
    ASSERT_TRUE(bootMenuPass(m));
    hold(4, 0xDF);
    stepTo(31);
    release();
    stepTo(32);
    EXPECT_EQ(textAt(textSelectVexo.offset, std::strlen(textSelectVexo.text)), textSelectVexo.text);
    ASSERT_TRUE(bootMenuPass(m));  // cancelled
    EXPECT_EQ(m.bootMenuState.load(), 0u);

    // A file that is no snapshot: the loader's one message, and the menu again.
    host.dialogAnswers = {file("s.vexo", {0})};
    m.bootMenuState = 32;
    stepTo(99);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 0u);
    EXPECT_EQ(m.iplMenuActive.load(), 1u);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{snapshotBadHeaderText});

    host.dialogAnswers = {file("good.vexo", buildSnapshot(m))};
    m.bootMenuState = 32;
    stepTo(99);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.iplMenuActive.load(), 0u) << "the chosen snapshot went to the loader";
}

TEST_F(BootMenu, FilesTheLoaderDoesNotStartLeadBackToTheMenu) {
    // A direct tape image only inserts the tape; an unknown kind is refused.
    host.dialogAnswers = {file("t.mti", {1, 2}), file("x.txt", {1})};
    for (const char* expectMessage : {"", "Not a loadable file: "}) {
        m.bootMenuState = 12;
        stepTo(99);
        ASSERT_TRUE(bootMenuPass(m));
        EXPECT_EQ(m.bootMenuState.load(), 0u);
        if (*expectMessage) {
            EXPECT_TRUE(host.messages.back().text.starts_with(expectMessage));
        }
    }
    EXPECT_TRUE(tapeInserted(m));
}

TEST_F(BootMenu, ModeChangeRestartsAtStateZero) {
    m.bootMenuState = 12;
    wakeBootMenu(m, 1);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 1u) << "state 0 ran";
    EXPECT_EQ(m.modeChanged.load(), 0);
    m.iplMenuActive = 0;
    EXPECT_FALSE(bootMenuPass(m));
}

// IPL SW. clears video memory under a menu that waits for its key: the next
// pass draws the menu again instead of leaving the screen black.
TEST_F(BootMenu, IplSwitchWhileTheMenuIsShownDrawsItAgain) {
    ASSERT_TRUE(bootMenuPass(m));
    ASSERT_EQ(m.bootMenuState.load(), 1u);
    ASSERT_TRUE(bootMenuPass(m));  // waiting for F, C, E or /
    iplSwitch(m);                  // no disk in any drive: the menu's turn
    ASSERT_EQ(m.iplMenuActive.load(), 1u);
    ASSERT_EQ(textAt(textTitle.offset, std::strlen(textTitle.text)), std::string(std::strlen(textTitle.text), '\0'));
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 1u);
    EXPECT_EQ(textAt(textTitle.offset, std::strlen(textTitle.text)), textTitle.text);
    EXPECT_EQ(textAt(textPress.offset, std::strlen(textPress.text)), textPress.text);
}

// The window decides: a window that is not full screen ignores the command.
TEST_F(BootMenu, FullScreenIsLeftBeforeADialog) {
    m.bootMenuState = 10;
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(host.sent, std::vector<int>{40022});
    EXPECT_EQ(m.bootMenuState.load(), 11u);
}

// An MZ-1R12 board answering on F8 (address reset) and F9 (data).
uint16_t boardAddress = 0;
uint8_t boardIn(void*, uint8_t port) {
    if (port == 0xF8) {
        boardAddress = 0;
        return 0;
    }
    return static_cast<uint8_t>(boardAddress++ * 3);
}
void boardOut(void*, uint8_t port, uint8_t) {
    if (port == 0xF8) boardAddress = 0;
}

TEST_F(BootMenu, Mz1r12BoardProgramIsReadAndStarted) {
    m.bootMenuState = 40;
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 0u) << "no board: back to the menu";

    setPortHandlers(m.cpu, 0xF8, boardIn, boardOut);
    setPortHandlers(m.cpu, 0xF9, boardIn, boardOut);
    m.bootMenuState = 40;
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.bootMenuState.load(), 41u);
    EXPECT_EQ(textAt(textMz1r12.offset, std::strlen(textMz1r12.text)), textMz1r12.text);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.mainRam[1], 3);
    EXPECT_EQ(m.mainRam[0x7FFF], static_cast<uint8_t>(0x7FFF * 3));
    EXPECT_EQ(m.mainRam[0x8000], 0);
    ASSERT_TRUE(bootMenuPass(m));
    EXPECT_EQ(m.iplMenuActive.load(), 0u);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    setPortHandlers(m.cpu, 0xF8, nullptr, nullptr);
    setPortHandlers(m.cpu, 0xF9, nullptr, nullptr);
}

}  // namespace
}  // namespace vexo::test
