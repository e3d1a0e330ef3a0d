// The sample MZ-1R12 memory card board, loaded through the configuration
// file, and the boot menu's "/" choice starting the program on its card.
#include <sys/stat.h>

#include <cstring>

#include "base/file_io.h"
#include "boards/board_dialog.h"
#include "boards_fixture.h"
#include "boot/boot_menu.h"
#include "machine/machine_context.h"

namespace vexo::test {
namespace {

constexpr PcKey pcSlash = PcKey::slash;  // row 4 bit 0

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SampleBoardTest : public BoardsFixture {
protected:
    std::filesystem::path cardPath;

    // The board library copied into the program folder, a configuration file
    // naming it, and the sample card (when wanted) in a sub-folder.
    void install(bool withCard = true) {
        std::filesystem::copy_file(std::string(VEXO_BIN_DIR) + "/MZ1R12.so", folderPath / "MZ1R12.so");
        std::filesystem::create_directories(folderPath / "cards");
        cardPath = folderPath / "cards" / "program.card";
        if (withCard) std::filesystem::copy_file(std::string(SAMPLE_BOARD_DIR) + "/MZ1R12.card", cardPath);
        writeConfig("[EXTEND_BOARD]\r\nExtBoard0=MZ1R12.so\r\n\r\n[MZ-1R12]\r\nCardFile=cards/program.card\r\n");
        loadBoards(rack());
    }

    std::vector<uint8_t> sampleCard() const { return readFile(std::string(SAMPLE_BOARD_DIR) + "/MZ1R12.card"); }
};

TEST_F(SampleBoardTest, LoadsWithEveryTextAndPortsF8ToFA) {
    install();
    ASSERT_EQ(presentSlots(), std::vector<int>{0});
    const auto page = boardDialogPage(rack(), 0);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->dllName, "MZ1R12.so");
    EXPECT_EQ(page->portAddress, "$F8 - $FA");
    for (const std::string* text : {&page->boardName, &page->comment, &page->copyright, &page->url, &page->mail})
        EXPECT_FALSE(text->empty());
    EXPECT_STREQ(rack().slots[0].information->sectionName, "MZ-1R12");
    EXPECT_EQ(rack().slots[0].information->serviceFlags, 0u);  // it needs none of the flagged services
}

// A card "file" that is a named pipe would hold the machine until a writer
// came: the board starts with an empty card instead.
TEST_F(SampleBoardTest, ACardThatIsAPipeIsNotOpened) {
    std::filesystem::create_directories(folderPath / "cards");
    ASSERT_EQ(::mkfifo((folderPath / "cards" / "program.card").c_str(), 0600), 0);
    install(false);
    ASSERT_EQ(presentSlots(), std::vector<int>{0});
    portIn(m.cpu, 0xF8);
    EXPECT_EQ(portIn(m.cpu, 0xF9), 0x00);
}

TEST_F(SampleBoardTest, PortsReadAndWriteTheCard) {
    install();
    const std::vector<uint8_t> card = sampleCard();
    portIn(m.cpu, 0xF8);  // address 0
    for (size_t i = 0; i < card.size(); ++i) ASSERT_EQ(portIn(m.cpu, 0xF9), card[i]) << i;
    EXPECT_EQ(portIn(m.cpu, 0xF9), 0x00);  // the rest of the card is empty

    portOut(m.cpu, 0xF8, 0xFF);  // high byte: only 15 address bits
    portOut(m.cpu, 0xF9, 0xFF);
    portOut(m.cpu, 0xFA, 0xAB);  // stored at 7FFF, the address wraps to 0
    portOut(m.cpu, 0xFA, 0xCD);
    portOut(m.cpu, 0xF8, 0x7F);
    portOut(m.cpu, 0xF9, 0xFF);
    EXPECT_EQ(portIn(m.cpu, 0xF9), 0xAB);
    EXPECT_EQ(portIn(m.cpu, 0xF9), 0xCD);  // address 0 now holds the second byte
    EXPECT_EQ(portIn(m.cpu, 0xFA), 0xFF);
}

TEST_F(SampleBoardTest, WrittenCardGoesBackToItsFileAtShutdown) {
    install();
    portOut(m.cpu, 0xF8, 0x12);
    portOut(m.cpu, 0xF9, 0x34);
    portOut(m.cpu, 0xFA, 0x77);
    portOut(m.cpu, 0xFA, 0x78);
    unloadBoards(rack());

    const std::vector<uint8_t> saved = readFile(cardPath);
    ASSERT_EQ(saved.size(), 32768u);
    const std::vector<uint8_t> card = sampleCard();
    EXPECT_TRUE(std::equal(card.begin(), card.end(), saved.begin()));
    EXPECT_EQ(saved[0x1234], 0x77);
    EXPECT_EQ(saved[0x1235], 0x78);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folderPath / "cards")) ++files;
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

// A card that cannot be saved at shutdown is reported, naming the file and
// the system's reason; the old card file stays as it was.
TEST_F(SampleBoardTest, CardThatCannotBeSavedIsReported) {
    const struct {
        const char* name;
        bool folderGone;  // the card's folder was removed meanwhile
        long long fault;  // the disk fills up after this many bytes
        std::string reason;
    } cases[] = {
        {"missing folder", true, -1, "No such file or directory"},
        {"full disk", false, 1000, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boardHost.messages.clear();
        install();
        portOut(m.cpu, 0xFA, 0x55);
        if (c.folderGone) std::filesystem::remove_all(folderPath / "cards");
        setFileWriteFaultAfter(c.fault);
        unloadBoards(rack());
        setFileWriteFaultAfter(-1);
        const std::string text =
            "The file \"" + boardHost.folder + "cards/program.card\" could not be saved: " + c.reason + ".";
        EXPECT_EQ(boardHost.messages, std::vector<std::string>{"MZ-1R12 32KB Memory Card: " + text});
        EXPECT_NE(boardHost.debugText.find(text), std::string::npos);
        if (!c.folderGone) {
            EXPECT_EQ(readFile(cardPath), sampleCard());
        }
        std::filesystem::remove_all(folderPath);
        std::filesystem::create_directories(folderPath);
    }
}

TEST_F(SampleBoardTest, UnwrittenCardIsNotRewritten) {
    install();
    for (int i = 0; i < 100; ++i) portIn(m.cpu, 0xF9);
    unloadBoards(rack());
    EXPECT_EQ(readFile(cardPath), sampleCard());
}

TEST_F(SampleBoardTest, MissingCardFileReadsEmptyAndIsCreatedOnlyWhenWritten) {
    install(false);
    portOut(m.cpu, 0xF8, 0);
    portOut(m.cpu, 0xF9, 0);
    EXPECT_EQ(portIn(m.cpu, 0xF9), 0x00);
    unloadBoards(rack());
    EXPECT_FALSE(std::filesystem::exists(cardPath));
}

TEST_F(SampleBoardTest, BootMenuSlashChoiceStartsTheProgramOnTheCard) {
    install();
    resetBootMenu(m);
    m.iplMenuActive.store(1);
    m.processorHeld.store(1);

    ASSERT_TRUE(bootMenuPass(m));  // state 0: the menu
    keyEvent(m, {pcSlash, KeyAction::press});
    ASSERT_TRUE(bootMenuPass(m));  // state 1: "/" alone
    keyEvent(m, {pcSlash, KeyAction::release});
    EXPECT_EQ(m.bootMenuState.load(), 40u);
    ASSERT_TRUE(bootMenuPass(m));  // state 40: the board answers
    EXPECT_EQ(m.bootMenuState.load(), 41u);
    ASSERT_TRUE(bootMenuPass(m));  // state 41: 32 KB into main RAM
    ASSERT_TRUE(bootMenuPass(m));  // state 42: start
    EXPECT_EQ(m.iplMenuActive.load(), 0u);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    EXPECT_FALSE(bootMenuPass(m));

    const std::vector<uint8_t> card = sampleCard();
    EXPECT_TRUE(std::equal(card.begin(), card.end(), m.mainRam));

    requestReset(m.cpu);
    runUntilHalt();
    const char message[] = "HELLO FROM MZ-1R12";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.textVram), sizeof message - 1), message);
}

TEST_F(SampleBoardTest, BootMenuWithoutTheBoardGoesBackToTheMenu) {
    resetBootMenu(m);
    m.iplMenuActive.store(1);
    ASSERT_TRUE(bootMenuPass(m));
    keyEvent(m, {pcSlash, KeyAction::press});
    ASSERT_TRUE(bootMenuPass(m));
    keyEvent(m, {pcSlash, KeyAction::release});
    ASSERT_TRUE(bootMenuPass(m));  // state 40: port F9 reads FF
    EXPECT_EQ(m.bootMenuState.load(), 0u);
    EXPECT_EQ(m.iplMenuActive.load(), 1u);
}

}  // namespace
}  // namespace vexo::test
