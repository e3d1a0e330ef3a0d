// Loading boards from the configuration file, their entry points, sound
// channels, port installation and ownership, the settings dialog and unloading.
#include "boards/board_bus.h"
#include "boards/board_dialog.h"
#include "boards_fixture.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "system/port_tables.h"

namespace vexo::test {
namespace {

// Loads real test board libraries through loadBoards and follows them until unloadBoards. The
// configuration file names one library per slot. Each is opened and asked for its record, and only
// a board that accepts and stores one is initialised, then gets its ports and, if it asks, a sound
// channel. Unloading finalises the present boards and takes back the ports still theirs. Setup
// calls on a test board decide its answers, so they must come before loadBoards; its counters tell
// afterwards which entry points were called.
constexpr uint32_t allFlags = 0xB0000077u;

class LoaderTest : public BoardsFixture {
protected:
    // These controls hold library handles that are not closed, so the counters can still be read
    // after the rack has closed its own handle.
    TestBoard a{"TestBoardA"};
    TestBoard b{"TestBoardB"};

    void SetUp() override {
        BoardsFixture::SetUp();
        // The libraries stay in memory from one test to the next, and with them their counters and
        // settings, so both are reset before each test.
        a.reset();
        b.reset();
    }
};

TEST_F(LoaderTest, OnlyTheConfiguredSlotIsLoadedAndKnowsItsNumber) {
    configureBoards({{3, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());

    EXPECT_EQ(presentSlots(), std::vector<int>{3});
    // One open in all: slots that the configuration doesn't name cause no attempt.
    EXPECT_EQ(boardHost.opened, std::vector<std::string>{boardHost.folder + "A.so"});
    EXPECT_STREQ(rack().slots[3].libraryName, "A.so");
    // The board puts its slot number into its section name, which proves that it was told the
    // right one.
    EXPECT_STREQ(rack().slots[3].information->sectionName, "TestBoardA-3");
    EXPECT_EQ(a.infoCalls(), 1);
    EXPECT_EQ(a.initCalls(), 1);
    EXPECT_EQ(vexotrun_getCpuClock(3), 4000);
    // A service called for a slot without a board answers 0.
    EXPECT_EQ(vexotrun_getCpuClock(0), 0);
    EXPECT_EQ(rack().configFile, configPath());
}

TEST_F(LoaderTest, NoConfigurationFileLoadsNothing) {
    // Having no configuration file is an ordinary case: no library is tried.
    loadBoards(rack());
    EXPECT_TRUE(presentSlots().empty());
    EXPECT_TRUE(boardHost.opened.empty());
}

// A configuration of many megabytes would take seconds and much memory at
// every look-up: it is refused with a message, and its values read as absent.
TEST_F(LoaderTest, AConfigurationOver1MBLoadsNothingAndSaysSo) {
    const std::string board = "[extend_board]\r\nExtBoard1=" + linkBoard("TestBoardA", "A.so") + "\r\n";
    // The filler alone reaches the limit, so the board lines push the file over it. It consists of
    // semicolons, a comment to the reader, which leaves the size as the only reason to refuse.
    writeConfig(board + std::string(profileFileLimit, ';'));
    loadBoards(rack());
    EXPECT_TRUE(presentSlots().empty());
    ASSERT_EQ(boardHost.messages.size(), 1u);
    EXPECT_EQ(boardHost.messages[0], std::string(boardConfigFileName) + ": " + configPath() +
                                         " is larger than 1 MB, more than a board configuration holds; no board "
                                         "was loaded");
    // The key is in the file, but a look-up in a file over the limit returns the caller's default.
    EXPECT_EQ(readProfileText("extend_board", "ExtBoard1", "none", configPath()), "none");

    writeConfig(board + std::string(profileFileLimit - board.size(), ';'));  // exactly 1 MB
    loadBoards(rack());
    EXPECT_EQ(presentSlots(), std::vector<int>{1});
}

TEST_F(LoaderTest, KeysAndSectionCompareWithoutCaseAndEmptyValuesAreSkipped) {
    writeConfig("[extend_board]\r\nextboard1=" + linkBoard("TestBoardA", "A.so") + "\r\nExtBoard2=\r\n");
    loadBoards(rack());
    EXPECT_EQ(presentSlots(), std::vector<int>{1});
    // The empty ExtBoard2 is not even tried; otherwise a second open would be recorded.
    EXPECT_EQ(boardHost.opened.size(), 1u);
}

TEST_F(LoaderTest, LibrariesThatCannotBeLoadedOrAreNoBoardsAreSkipped) {
    // An absolute path, short whatever the build folder: a link in the test's folder.
    const std::string notABoard = boardHost.folder + linkBoard("TestNotABoard", "N.so");
    ASSERT_LT(notABoard.size(), 64u) << "temporary folder too deep for the 63-character library names";
    // Slot 0 has a bare name that is nowhere to be found, slot 1 an absolute path that doesn't
    // exist, and slot 2 a library without the board's entry points. The good board comes last, to
    // show that none of these ends the loading.
    configureBoards(
        {{0, "Missing.so"}, {1, "/nonexistent/Missing.so"}, {2, notABoard}, {5, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());

    EXPECT_EQ(presentSlots(), std::vector<int>{5});
    // A bare name is tried in the program folder, then by the system's search.
    EXPECT_EQ(boardHost.opened,
              (std::vector<std::string>{boardHost.folder + "Missing.so", "Missing.so", "/nonexistent/Missing.so",
                                        notABoard, boardHost.folder + "A.so"}));
    EXPECT_EQ(rack().slots[0].libraryHandle, nullptr);
    EXPECT_NE(rack().slots[2].libraryHandle, nullptr);  // loaded, but never used

    unloadBoards(rack());
    // Two libraries were opened successfully, but only that of the present board is closed.
    EXPECT_EQ(boardHost.closed, 1);
    // The rack's handle on this library is still open, so this open reaches the same instance and
    // its counter shows whether anything was called in it.
    void* library = dlopen(notABoard.c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(dlsym(library, "notABoardFinalizeCalls"))(), 0);
    dlclose(library);
}

// A library named in the configuration but missing is not skipped without a
// word: the debug log names it, and the board dialog lists its slot with the reason.
TEST_F(LoaderTest, LibrariesThatCannotBeLoadedAreNamedInTheLogAndTheDialog) {
    // A folder with a library's name exists but can't be loaded, which gives a reason other than a
    // file not found.
    std::filesystem::create_directory(folderPath / "Folder.so");
    configureBoards({{0, "/nonexistent/Missing.so"}, {3, "Folder.so"}, {5, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());
    ASSERT_EQ(presentSlots(), std::vector<int>{5});
    // The text quotes the name as configured and the key, then gives the reason with the path that
    // was tried. An empty text means that the slot loaded.
    const struct {
        int slot;
        std::string problem;
    } cases[] = {
        {0,
         "Board library \"/nonexistent/Missing.so\" (ExtBoard0) was not loaded: File not found: "
         "/nonexistent/Missing.so"},
        {3, "Board library \"Folder.so\" (ExtBoard3) was not loaded: " + boardHost.folder + "Folder.so is a folder"},
        {5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(boardLoadProblem(rack(), c.slot), c.problem);
        if (c.problem.empty()) continue;
        EXPECT_NE(boardHost.debugText.find(c.problem + "\n"), std::string::npos) << boardHost.debugText;
        // A slot whose library failed to load gets a page although it is not present, with the
        // reason in the place of the board's comment.
        const auto page = boardDialogPage(rack(), c.slot);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->boardName, notLoadedBoardName);
        EXPECT_EQ(page->comment, c.problem);
        EXPECT_FALSE(page->customSettingEnabled);
    }
    std::vector<int> listed;
    for (const BoardDialogEntry& e : boardDialogEntries(rack())) listed.push_back(e.slot);
    // Failed and present slots stand in one list, in slot order.
    EXPECT_EQ(listed, (std::vector<int>{0, 3, 5}));

    // A configuration that no longer names them forgets them.
    configureBoards({});
    loadBoards(rack());
    EXPECT_TRUE(boardDialogEntries(rack()).empty());
    EXPECT_EQ(boardLoadProblem(rack(), 0), "");
}

TEST_F(LoaderTest, LibraryPathsResolveAgainstTheProgramFolder) {
    struct Case {
        const char* name;
        const char* path;
    };
    // The program folder is simply put in front, so ../ stays in the result unresolved. Absolute
    // paths and empty names come back unchanged.
    const Case cases[] = {
        {"board.so", "/opt/vexo/board.so"},
        {"boards/board.so", "/opt/vexo/boards/board.so"},
        {"../board.so", "/opt/vexo/../board.so"},
        {"/usr/lib/board.so", "/usr/lib/board.so"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(boardLibraryPath(c.name, "/opt/vexo/"), c.path) << c.name;
}

TEST_F(LoaderTest, RelativePathsWithAFolderOpenFromTheProgramFolder) {
    std::filesystem::create_directories(folderPath / "boards");
    linkBoard("TestBoardA", "boards/A.so");
    // A name with a slash would be taken by dlopen as relative to the current folder, so the
    // program folder has to be added first.
    configureBoards({{0, "boards/A.so"}});
    loadBoards(rack());
    EXPECT_EQ(presentSlots(), std::vector<int>{0});
    EXPECT_EQ(boardHost.opened, std::vector<std::string>{boardHost.folder + "boards/A.so"});
}

TEST_F(LoaderTest, NamesLongerThan63CharactersAreNotOpenedCutShort) {
    const std::string longName = std::string(60, 'x') + ".so";  // 63 characters: fits
    const std::string tooLong = std::string(61, 'y') + ".so";   // 64 characters
    // Both links exist, so length alone keeps slot 1 empty.
    linkBoard("TestBoardA", longName);
    linkBoard("TestBoardA", tooLong);
    configureBoards({{0, longName}, {1, tooLong}});
    loadBoards(rack());
    EXPECT_EQ(presentSlots(), std::vector<int>{0});
    // The 64-character name is not tried at all: cut to 63 characters it would name a different
    // file.
    EXPECT_EQ(boardHost.opened, std::vector<std::string>{boardHost.folder + longName});
}

TEST_F(LoaderTest, DecliningBoardsAreNeverInitialisedNorFinalised) {
    // Board B declines but still stores its record, so the loader must go by the answer and not by
    // whether a record is there.
    b.setup(1, 0, 1, 0xD0, 2, allFlags);
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}, {1, linkBoard("TestBoardB", "B.so")}});
    loadBoards(rack());

    EXPECT_EQ(presentSlots(), std::vector<int>{0});
    EXPECT_EQ(b.infoCalls(), 1);
    EXPECT_EQ(b.initCalls(), 0);
    EXPECT_EQ(m.cpu.ports[0xD0].inHandler, nullptr);  // no ports for it
    EXPECT_EQ(vexotrun_getCpuClock(1), 0);            // every service refuses it

    unloadBoards(rack());
    EXPECT_EQ(a.finalizeCalls(), 1);
    // A board that was never initialised must not be finalised either, and its library is not
    // counted among the closed ones.
    EXPECT_EQ(b.finalizeCalls(), 0);
    EXPECT_EQ(boardHost.closed, 1);
    unloadBoards(rack());  // nothing left to finalise
    EXPECT_EQ(a.finalizeCalls(), 1);
}

TEST_F(LoaderTest, AcceptanceWithoutARecordCountsAsDeclining) {
    // The reverse of a declining board: it says yes but leaves no record, and without one there
    // are no ports or flags to work from.
    a.setup(0, 1, 0, 0xC0, 2, allFlags);
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());
    EXPECT_TRUE(presentSlots().empty());
    EXPECT_EQ(a.initCalls(), 0);
}

TEST_F(LoaderTest, InitialisationComesAfterAcceptanceAndBeforeThePorts) {
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());
    // IntializeBoard could already use the services, and its port C0 still had no handler.
    EXPECT_EQ(a.initPortRead(), 0xFF);
    // After loading, port C0 leads to the board's own routine, though it still read as FF during
    // the initialisation.
    EXPECT_EQ(installedBoardPortIn(rack(), 0xC0), rack().slots[0].information->portIn);
}

TEST_F(LoaderTest, MissingEntryPointsKeepTheirDefaults) {
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}, {1, linkBoard("TestBoardB", "B.so")}});
    // Board B gets ports D0-D1, clear of board A's C0-C1, so both can be present together.
    b.setup(1, 1, 1, 0xD0, 2, allFlags);
    loadBoards(rack());
    ASSERT_EQ(presentSlots(), (std::vector<int>{0, 1}));

    // The slot's function pointers are filled in even where the library has no such entry point,
    // so callers need no null test.
    const BoardSlot& full = rack().slots[0];
    const BoardSlot& minimal = rack().slots[1];
    // Starts at a value that neither board returns, which shows that the default stores a 0 and
    // doesn't leave the caller's variable as it was.
    intptr_t stored = 99;
    // The full board's results depend on the arguments, here 4 giving 12, so they also prove that
    // the arguments arrive in order.
    EXPECT_EQ(full.stateSaveOutputData(&stored, 4), 12);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(minimal.stateSaveOutputData(&stored, 4), 0);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(full.reIntializeBoard(), 11);
    EXPECT_EQ(minimal.reIntializeBoard(), 0);
    EXPECT_EQ(full.soundDataUpload(2, 3), 5);
    EXPECT_EQ(minimal.soundDataUpload(2, 3), 0);
    EXPECT_EQ(full.stateSaveInputData(7, 3), 4);
    EXPECT_EQ(minimal.stateSaveInputData(7, 3), 0);
    EXPECT_EQ(full.onBreakPoint(21), 42);
    EXPECT_EQ(minimal.onBreakPoint(21), 0);
    // These two return nothing; the check is that the defaults can be called, even with a null
    // parent.
    minimal.reportCpuClock(4000);
    minimal.infomationDialog(nullptr);

    // The host itself never calls these.
    EXPECT_EQ(a.dialogCalls(), 0);
}

TEST_F(LoaderTest, FirstFourSoundBoardsGetChannelsOneToFour) {
    const uint32_t sound = VEXOTRUN_FLAG_SOUND;
    // Slot 2 does not ask for sound and takes no channel.
    const uint32_t flags[] = {sound, sound, 0, sound, sound, sound};
    std::vector<std::pair<int, std::string>> boards;
    for (int s = 0; s < 6; ++s) {
        // Each slot gets its own pair of ports, from 80-81 for slot 0 to 8A-8B for slot 5, so that
        // the boards don't overlap.
        a.setup(s, 1, 1, 0x80 + 2 * s, 2, flags[s]);
        boards.push_back({s, linkBoard("TestBoardA", "A.so")});
    }
    configureBoards(boards);
    loadBoards(rack());

    // Channels are counted over the boards that want sound, not over the slots: slot 3 is the
    // third such board and gets channel 3. Slot 5 is the fifth, finds no channel left and has its
    // sound flag cleared as well.
    const int expectedFlag[] = {1, 1, 0, 1, 1, 0};
    const int expectedChannel[] = {1, 2, 0, 3, 4, 0};
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(rack().slots[s].soundFlag.load(), static_cast<uint32_t>(expectedFlag[s])) << s;
        EXPECT_EQ(rack().slots[s].soundChannel.load(), expectedChannel[s]) << s;
    }
}

TEST_F(LoaderTest, PortsWrapAroundAfterFF) {
    // 32 ports from F0 on take F0-FF and then 00-0F.
    a.setup(0, 1, 1, 0xF0, 32, allFlags);
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    // Remembered before loading, because 10 is the first port past the wrapped range and must keep
    // the machine's own handler.
    const PortInHandler waveIn = m.cpu.ports[0x10].inHandler;
    loadBoards(rack());

    const VexoBoardPortIn boardIn = rack().slots[0].information->portIn;
    for (int port = 0xF0; port <= 0x10F; ++port) {
        const bool claimed = port < 0x110;
        EXPECT_EQ(installedBoardPortIn(rack(), port & 0xFF) == boardIn, claimed) << std::hex << port;
    }
    EXPECT_EQ(m.cpu.ports[0x10].inHandler, waveIn);
    EXPECT_EQ(installedBoardPortIn(rack(), 0xEF) == boardIn, false);
    // A round trip through the board's latch shows that a port after the wrap works in both
    // directions.
    portOut(m.cpu, 0x05, 0x66);
    EXPECT_EQ(portIn(m.cpu, 0x05), 0x66);
}

TEST_F(LoaderTest, ABoardOnAMachinePortLosesItAtTheNextModeInstall) {
    // Port E4 already belongs to the machine's timer, whereas C0 and C1 have no handler of their
    // own. One library serves both slots, each set up with its own ports.
    a.setup(0, 1, 1, 0xE4, 1, allFlags);
    a.setup(1, 1, 1, 0xC0, 2, allFlags);
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}, {1, linkBoard("TestBoardA", "A.so")}});
    // Taken before loading, to recognise the timer's handler when it comes back.
    const PortInHandler timerIn = m.cpu.ports[0xE4].inHandler;
    loadBoards(rack());
    const VexoBoardPortIn boardIn = rack().slots[0].information->portIn;

    portOut(m.cpu, 0xE4, 0x3C);
    EXPECT_EQ(portIn(m.cpu, 0xE4), 0x3C);  // the board's latch, not the timer
    EXPECT_EQ(installedBoardPortIn(rack(), 0xE4), boardIn);

    // Installing the mode writes the machine's own port handlers again, which replaces the board's
    // handler on E4.
    installCurrentMode(m);
    EXPECT_EQ(m.cpu.ports[0xE4].inHandler, timerIn);
    EXPECT_EQ(installedBoardPortIn(rack(), 0xC0), rack().slots[1].information->portIn);  // not a machine port: stays

    // Unloading takes back only the ports still pointing into the library.
    unloadBoards(rack());
    // Unloading must compare before it clears: E4 is the timer's again, and clearing the board's
    // whole range blindly would remove the timer.
    EXPECT_EQ(m.cpu.ports[0xE4].inHandler, timerIn);
    EXPECT_EQ(m.cpu.ports[0xC0].inHandler, nullptr);
    EXPECT_EQ(m.cpu.ports[0xC1].outHandler, nullptr);
}

TEST_F(LoaderTest, ABoardAnswersInAndOutFromAProgram) {
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());
    loadProgram({
        0x3E, 0x42,        // ld a,42h
        0xD3, 0xC0,        // out (0C0h),a
        0xDB, 0xC0,        // in a,(0C0h)
        0x32, 0x00, 0x80,  // ld (8000h),a
        0xDB, 0xC2,        // in a,(0C2h): not the board's
        0x32, 0x01, 0x80,  // ld (8001h),a
        0x76,              // halt
    });
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8000], 0x42);
    // The board claims only C0 and C1, so the read of C2 finds no device and gives FF.
    EXPECT_EQ(m.mainRam[0x8001], 0xFF);
}

TEST_F(LoaderTest, ABoardRaisesAnInterruptThatTheProgramTakes) {
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());
    // 64 bytes of zero, which the processor runs as nop. They leave room for the 6-byte handler at
    // 38h, the address that interrupt mode 1 calls.
    std::vector<uint8_t> code(0x40, 0x00);
    const uint8_t main[] = {
        0xED, 0x56,  // im 1
        0xFB,        // ei
        0x3E, 0x01,  // ld a,1
        0xD3, 0xC1,  // out (0C1h),a: command 1, interrupt
        0x18, 0xFE,  // jr $
    };
    const uint8_t handler[] = {
        0x3E, 0x77,        // ld a,77h
        0x32, 0x00, 0x80,  // ld (8000h),a
        0x76,              // halt
    };
    std::copy(std::begin(main), std::end(main), code.begin());
    std::copy(std::begin(handler), std::end(handler), code.begin() + 0x38);
    loadProgram(code);
    // The main program ends in a jump to itself, so a halt can be reached only through the
    // interrupt handler.
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8000], 0x77);
    // Accepting an interrupt clears this flag and the handler has no ei, so 0 tells a real
    // interrupt from a plain jump to 38h.
    EXPECT_EQ(m.cpu.iff1, 0);  // taken as an interrupt
}

TEST_F(LoaderTest, ABoardKeepsItsValuesInItsOwnSection) {
    // The second section has the name the board gives itself in slot 2, so the board finds its
    // value there.
    writeConfig("; boards\r\n[EXTEND_BOARD]\r\nExtBoard2=" + linkBoard("TestBoardA", "A.so") +
                "\r\n\r\n[TestBoardA-2]\r\nValue=17\r\n");
    loadBoards(rack());
    loadProgram({
        0x3E, 0x06,        // ld a,6
        0xD3, 0xC1,        // out (0C1h),a: read "Value" into the latch
        0xDB, 0xC0,        // in a,(0C0h)
        0x32, 0x00, 0x80,  // ld (8000h),a
        0x3C,              // inc a
        0xD3, 0xC0,        // out (0C0h),a
        0x3E, 0x05,        // ld a,5
        0xD3, 0xC1,        // out (0C1h),a: write it back
        0x76,              // halt
    });
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8000], 17);
    // 17 went through the latch, was raised by one and written back as 18. The comment, the blank
    // line, the order and the line ends of the file must stay as they were.
    EXPECT_EQ(readConfig(), "; boards\r\n[EXTEND_BOARD]\r\nExtBoard2=A.so\r\n\r\n[TestBoardA-2]\r\nValue=18\r\n");
}

TEST_F(LoaderTest, ABoardInjectsKeysAndReplacesAPage) {
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());

    a.command(0, 2, 0x41);  // press A: row 4 bit 1
    // Key rows read 0 for a pressed key: with bit 1 down, FF becomes FD. The release brings FF
    // back.
    EXPECT_EQ(keyRow(m, 4), 0xFD);
    a.command(0, 3, 0x41);
    EXPECT_EQ(keyRow(m, 4), 0xFF);

    // The operand is the page number. Pages are 4 KB, so page 4 covers 4000-4FFF.
    a.command(0, 4, 0x04);
    EXPECT_EQ(m.cpu.pages[4].memory, a.page());
    // Offset 1 of the board's page holds 01 xor 5A = 5B, a pattern that main memory doesn't have
    // there.
    EXPECT_EQ(readByte(m.cpu, 0x4001), 0x01 ^ 0x5A);
    writeByte(m.cpu, 0x4FFF, 0x99);
    EXPECT_EQ(a.page()[0xFFF], 0x99);
    // The write went to the last byte of the board's page; main memory under it keeps its value.
    EXPECT_EQ(m.mainRam[0x4FFF], 0x00);
}

TEST_F(LoaderTest, SettingsDialogOnlyForPresentBoardsWithBit31) {
    // Slot 0 has the dialog flag and is present, slot 1 is present without the flag, and slot 2
    // has the flag but declines.
    a.setup(0, 1, 1, 0xC0, 2, VEXOTRUN_FLAG_SETTINGS_DIALOG);
    a.setup(1, 1, 1, 0xC4, 2, VEXOTRUN_FLAG_INTERRUPT);
    a.setup(2, 0, 1, 0xC8, 2, VEXOTRUN_FLAG_SETTINGS_DIALOG);
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}, {1, "A.so"}, {2, "A.so"}});
    loadBoards(rack());
    int parent = 0;

    // Besides the two unsuitable boards these are an empty slot and the numbers just outside 0 to
    // 15, which must be ignored without a call into a library.
    const int slots[] = {1, 2, 3, -1, 16};
    for (int s : slots) showBoardDialog(rack(), s, &parent);
    EXPECT_EQ(a.dialogCalls(), 0);

    showBoardDialog(rack(), 0, &parent);
    EXPECT_EQ(a.dialogCalls(), 1);
    // The board receives the very pointer that the caller gave as the parent.
    EXPECT_EQ(testBoardFunction<void* (*)()>("TestBoardA", "testBoardDialogParent")(), &parent);
}

TEST_F(LoaderTest, LoadingAgainUnloadsTheBoardsFirst) {
    configureBoards({{0, linkBoard("TestBoardA", "A.so")}});
    loadBoards(rack());
    // The second load finalises the running board before it starts it anew, hence one finalisation
    // and two initialisations.
    loadBoards(rack());
    EXPECT_EQ(a.finalizeCalls(), 1);
    EXPECT_EQ(a.initCalls(), 2);
    EXPECT_EQ(presentSlots(), std::vector<int>{0});
}

}  // namespace
}  // namespace vexo::test
