// The dialog models: clock rounding and limits, tape DEFAULT and CANCEL,
// live volume restored on CANCEL, the version text, the option-card listing.
#include "machine/machine_context.h"
#include "session_fixture.h"
#include "sound/sound.h"

namespace vexo::test {
namespace {

using Dialogs = SessionFixture;

// Each row pairs typed text with a host limit and the clock it must yield. Leading spaces and a
// plus sign are accepted and letters after the digits ignored, so "  +12xyz" reads as 12; text
// without a number counts as zero and lands on the floor of 1000.
TEST(ClockDialog, EntryToClock) {
    struct Case {
        const char* text;
        uint64_t maxCount;
        int32_t khz;
    };
    // The host limit in kHz is a tenth of maxCount: 570000 allows 57000, so both 80 and 250 come
    // out as 57000. A ceiling of 100000 also holds, which 12345678912 must reach without wrapping
    // round. The floor is applied last: 5000 would allow only 500, yet the result is 1000.
    const Case cases[] = {
        {"4", 10000000, 4000},    {"0", 10000000, 1000}, {"-5", 10000000, 1000},
        {"abc", 10000000, 1000},  {"", 10000000, 1000},  {"250", 10000000, 100000},
        {"250", 570000, 57000},   {"80", 570000, 57000}, {"  +12xyz", 10000000, 12000},
        {"100", 1000000, 100000}, {"3", 0, 1000},        {"12345678912", 10000000, 100000},
        {"5", 5000, 1000},  // a host below 1 MHz still gets the lowest clock
    };
    for (const Case& c : cases) EXPECT_EQ(ClockDialogModel::clockFor(c.text, c.maxCount), c.khz) << c.text;
}

TEST_F(Dialogs, ClockOpensWithWholeMegahertz) {
    // 4999 separates cutting off from rounding: the edit box must show 4, not 5.
    m->cpuClockKhz.store(4999);
    ClockDialogModel clock(session);
    EXPECT_EQ(clock.editText(), "4");
    EXPECT_EQ(ClockDialogModel::spinLower, 0);
    EXPECT_EQ(ClockDialogModel::spinUpper, 100);
    clock.setEditText("9");
    clock.cancel();
    // The exact 4999 must survive. Writing back the displayed 4 would leave 4000.
    EXPECT_EQ(m->cpuClockKhz.load(), 4999);
}

TEST_F(Dialogs, TapeDefaultThenCancelChangesNothing) {
    m->tapePitch.store(90);
    m->tapeThreshold.store(200);
    TapeDialogModel tape(session);
    EXPECT_EQ(tape.pitch(), 90);
    EXPECT_EQ(tape.thresholdText(), "200");
    // The shown values move to 60 and 138, but after cancel the machine must hold the 90 and 200
    // it had when the dialog opened.
    tape.restoreDefaults();
    EXPECT_EQ(tape.pitchText(), "60");
    EXPECT_EQ(tape.thresholdText(), "138");
    tape.cancel();
    EXPECT_EQ(m->tapePitch.load(), 90u);
    EXPECT_EQ(m->tapeThreshold.load(), 200u);
}

TEST_F(Dialogs, TapeOkTakesThePositionsWithinTheRanges) {
    TapeDialogModel tape(session);
    // Out-of-range positions are pulled to the nearest end when they are set, not at OK: 5 becomes
    // 10 and 300 becomes 240.
    tape.setPitch(5);
    tape.setThreshold(300);
    EXPECT_EQ(tape.pitchText(), "10");
    EXPECT_EQ(tape.thresholdText(), "240");
    tape.setPitch(77);
    // OK stores both values, so the machine gets the limited 240 and never sees the 300.
    tape.ok();
    EXPECT_EQ(m->tapePitch.load(), 77u);
    EXPECT_EQ(m->tapeThreshold.load(), 240u);
}

TEST_F(Dialogs, VolumeIsHeardLiveAndRestoredOnCancel) {
    VolumeDialogModel volume(session);
    EXPECT_EQ(volume.position(), 16);
    // A move is written at once, without waiting for OK, to two places that have to agree: the
    // session's setting and the sound state's volume.
    volume.setPosition(30);
    EXPECT_EQ(session.volumeSetting.load(), 30);
    EXPECT_EQ(soundState((*m)).soundVolume.load(), 30);
    volume.setPosition(99);
    EXPECT_EQ(volume.position(), 32);
    // Cancel goes back to the position at opening, 16, not to the one before the last move, 30.
    volume.cancel();
    EXPECT_EQ(session.volumeSetting.load(), 16);
    EXPECT_EQ(soundState((*m)).soundVolume.load(), 16);

    // A fresh model is needed because the first one has been closed by cancel; this one shows that
    // OK keeps the live value.
    VolumeDialogModel again(session);
    again.setPosition(3);
    again.ok();
    EXPECT_EQ(session.volumeSetting.load(), 3);
    EXPECT_EQ(soundState((*m)).soundVolume.load(), 3);
}

TEST(AboutDialog, VersionText) {
    AboutDialogModel about;
    EXPECT_STREQ(AboutDialogModel::versionText, "pre Beta Version 0.460");
    EXPECT_STREQ(AboutDialogModel::title, "Version Infomation");
    EXPECT_FALSE(about.closesOnCancel());
    EXPECT_EQ(about.dialogId(), 104);
}

BoardListing board(const std::string& name, uint32_t flags) {
    BoardListing b;
    b.present = true;
    b.libraryName = name + ".so";
    b.boardName = name;
    b.portAddress = "$D0 - $DF";
    b.serviceFlags = flags;
    return b;
}

TEST(OptionCardDialog, ListsPresentSlotsAndShowsTheChosenOne) {
    // Only slots 0 and 2 are filled, so list positions and slot numbers differ: position 1 is slot
    // 2, labelled "03/16" because labels count from one.
    std::vector<BoardListing> slots(16);
    // 0x00000005 has bits 0 and 2 set, which is why useFlags 0 and 2 are true below and 1 is
    // false. Bit 31 is set only in the other board, the one whose custom setting is enabled.
    slots[0] = board("first", 0x00000005);
    slots[2] = board("third", 0x80000001);
    std::vector<int> opened;
    OptionCardDialogModel cards(slots);
    cards.openSettings = [&](int slot) { opened.push_back(slot); };
    ASSERT_EQ(cards.entries().size(), 2u);
    EXPECT_EQ(cards.entries()[0].label, "01/16");
    EXPECT_EQ(cards.entries()[1].label, "03/16");
    EXPECT_EQ(cards.selection(), 0);
    EXPECT_EQ(cards.view().boardName, "first");
    EXPECT_TRUE(cards.view().useFlags[0]);
    EXPECT_FALSE(cards.view().useFlags[1]);
    EXPECT_TRUE(cards.view().useFlags[2]);
    EXPECT_TRUE(cards.view().useInterrupt);
    EXPECT_FALSE(cards.view().customSettingEnabled);
    EXPECT_FALSE(cards.customSetting());

    cards.select(1);
    EXPECT_EQ(cards.view().boardName, "third");
    EXPECT_EQ(cards.view().libraryName, "third.so");
    EXPECT_EQ(cards.view().portAddress, "$D0 - $DF");
    EXPECT_TRUE(cards.view().customSettingEnabled);
    EXPECT_TRUE(cards.customSetting());
    // The callback receives the slot number 2, not the list position 1. The single entry also
    // proves that the refused call on the first board never reached it.
    EXPECT_EQ(opened, std::vector<int>{2});
}

TEST(OptionCardDialog, NoBoardsLeavesEverythingBlank) {
    OptionCardDialogModel cards(std::vector<BoardListing>(16));
    EXPECT_TRUE(cards.entries().empty());
    EXPECT_EQ(cards.selection(), -1);
    EXPECT_EQ(cards.view().boardName, "");
    EXPECT_FALSE(cards.customSetting());
    // The limit is the number of listed boards, not the 16 slots, so choosing 3 in an empty list
    // leaves the selection at -1.
    cards.select(3);
    EXPECT_EQ(cards.selection(), -1);
}

}  // namespace
}  // namespace vexo::test
