// The option-card dialog's data.
#include <cstring>

#include "boards/board_dialog.h"
#include "boards_fixture.h"

namespace vexo::test {
namespace {

// Checks what the option-card dialog shows: the list of slots, the page for one slot and the text
// for its port range. No library is loaded: place fills a record and hangs it into the rack, as a
// loaded board would leave it. The dialog functions then read the rack and return their own
// entries and pages.
class DialogTest : public BoardsFixture {
protected:
    // The rack points into this array. It outlives TearDown, where the boards are unloaded,
    // because members are destroyed only afterwards.
    BoardInformation records[boardSlotCount] = {};

    // Ports and flags stay zero, so a board placed without further changes has no ports and no
    // settings dialog. The record is returned for the test to fill in more.
    BoardInformation& place(int slot, const char* library) {
        BoardInformation& r = records[slot];
        std::snprintf(r.boardName, sizeof r.boardName, "Board %d", slot);
        std::snprintf(r.comment, sizeof r.comment, "comment %d", slot);
        std::snprintf(r.copyright, sizeof r.copyright, "copyright %d", slot);
        std::snprintf(r.url, sizeof r.url, "url %d", slot);
        std::snprintf(r.mail, sizeof r.mail, "mail %d", slot);
        std::snprintf(rack().slots[slot].libraryName, sizeof rack().slots[slot].libraryName, "%s", library);
        rack().slots[slot].information = &r;
        rack().slots[slot].present.store(1);
        return r;
    }
};

TEST_F(DialogTest, PortAddressTexts) {
    struct Case {
        uint8_t first, count;
        const char* text;
    };
    // The last port is first + count - 1, kept to eight bits: $F0 with 32 ports ends at 0x10F,
    // shown as $0F. A count of 0 means no ports, and a single port is shown without a range.
    const Case cases[] = {
        {0x10, 0, "Not Present."}, {0x10, 1, "$10"},        {0xD0, 16, "$D0 - $DF"},
        {0x00, 2, "$00 - $01"},    {0xF0, 32, "$F0 - $0F"}, {0x01, 255, "$01 - $FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(boardPortAddressText(c.first, c.count), c.text) << c.text;
}

TEST_F(DialogTest, NoBoardsGiveAnEmptyList) {
    EXPECT_TRUE(boardDialogEntries(rack()).empty());
    // Slots outside 0 to 15 are answered like empty ones.
    for (int s : {-1, 0, 15, 16}) EXPECT_FALSE(boardDialogPage(rack(), s).has_value()) << s;
}

TEST_F(DialogTest, ListsPresentSlotsOnlyNumberedFromOne) {
    place(0, "a.so");
    place(2, "c.so");
    place(15, "p.so");
    // A board that declined: loaded, record stored, not present.
    rack().slots[5].information = &records[5];
    const auto entries = boardDialogEntries(rack());
    ASSERT_EQ(entries.size(), 3u);
    // The label counts from one while the slot field counts from zero, so slot 2 is shown as 03.
    EXPECT_EQ(entries[0].label, "01/16");
    EXPECT_EQ(entries[1].label, "03/16");
    EXPECT_EQ(entries[1].slot, 2);
    EXPECT_EQ(entries[2].label, "16/16");
    EXPECT_FALSE(boardDialogPage(rack(), 5).has_value());
}

TEST_F(DialogTest, PageShowsTheChosenBoard) {
    place(0, "a.so");
    BoardInformation& r = place(2, "c.so");
    r.firstPort = 0xD0;
    r.portCount = 16;
    // Sets bits 0, 5 and 31; bit 31 is the one that enables the custom settings.
    r.serviceFlags = 0x80000021u;

    const auto page = boardDialogPage(rack(), 2);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->dllName, "c.so");
    EXPECT_EQ(page->boardName, "Board 2");
    EXPECT_EQ(page->comment, "comment 2");
    EXPECT_EQ(page->copyright, "copyright 2");
    EXPECT_EQ(page->url, "url 2");
    EXPECT_EQ(page->mail, "mail 2");
    EXPECT_EQ(page->portAddress, "$D0 - $DF");
    for (int i = 0; i < 32; ++i) EXPECT_EQ(page->flags[i], i == 0 || i == 5 || i == 31) << i;
    EXPECT_TRUE(page->useInterrupt);
    EXPECT_TRUE(page->customSettingEnabled);
    EXPECT_FALSE(boardDialogPage(rack(), 0)->customSettingEnabled);
    EXPECT_EQ(boardDialogPage(rack(), 0)->portAddress, "Not Present.");
}

TEST_F(DialogTest, TextsWithoutTerminatorStopAtTheirField) {
    BoardInformation& r = place(1, "b.so");
    std::memset(r.mail, 'm', sizeof r.mail);  // the mail text may fill all 132 bytes
    // With no terminator left in the field, the copy must stop at the field's 128 bytes or it
    // would run on into whatever follows.
    std::memset(r.boardName, 'n', sizeof r.boardName);
    const auto page = boardDialogPage(rack(), 1);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->mail, std::string(132, 'm'));
    EXPECT_EQ(page->boardName, std::string(128, 'n'));
}

}  // namespace
}  // namespace vexo::test
