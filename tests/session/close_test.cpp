// Closing the window with modified disk images: one Yes / No / Cancel
// question per drive, write-back on Yes, Cancel and a failed write-back
// keeping the program open with every disk as it was, and a shutdown that
// waits for no fixed time.
#include <cstdio>
#include <fstream>

#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "session/application.h"
#include "session_fixture.h"

namespace vexo::test {
namespace {

class Close : public SessionFixture {
protected:
    void TearDown() override {
        for (int d = 0; d < 4; ++d) ejectDisk((*m), d);
        resetDrives((*m));
        SessionFixture::TearDown();
    }
    void modifiedImage(int drive, const std::string& path) {
        std::lock_guard lock(driveMutex((*m)));
        DiskDrive& d = diskDrive((*m), drive);
        d.imageKind = DiskImageKind::d88;
        d.imageSize = 16;
        std::fill(d.image.begin(), d.image.end(), 0x5A);
        d.modified = 1;
        d.imageFile = path;
    }
    static std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(Close, FailedWriteBackKeepsTheProgramOpen) {
    modifiedImage(1, "/nonexistent-folder/disk.d88");
    host.questionAnswer = MessageAnswer::yes;
    EXPECT_FALSE(onClose(session));
    ASSERT_GE(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              "DISK UNIT: Drive 2 image is modified. Write back to \"/nonexistent-folder/disk.d88\" ?");
    EXPECT_EQ(host.quits, 0);
    EXPECT_TRUE(driveModified((*m), 1));
}

// Only Cancel keeps the program; every question comes before any write.
TEST_F(Close, CancelLeavesEveryDiskAsItWas) {
    const std::string first = ::testing::TempDir() + "session-close-cancel-1.d88";
    const std::string third = ::testing::TempDir() + "session-close-cancel-3.d88";
    for (const std::string& p : {first, third}) std::remove(p.c_str());
    modifiedImage(0, first);
    modifiedImage(2, third);
    // Cancel (also Escape and the question's close box) at the first or at a later question.
    const std::vector<std::deque<MessageAnswer>> scripts = {{MessageAnswer::cancel},
                                                            {MessageAnswer::yes, MessageAnswer::cancel}};
    for (const auto& script : scripts) {
        host.messages.clear();
        host.buttonSets.clear();
        host.questionAnswers = script;
        EXPECT_FALSE(onClose(session));
        EXPECT_EQ(host.messages.size(), script.size());
        for (MessageButtons b : host.buttonSets) EXPECT_EQ(b, MessageButtons::yesNoCancel);
        EXPECT_EQ(host.quits, 0);
        EXPECT_TRUE(driveModified((*m), 0));
        EXPECT_TRUE(driveModified((*m), 2));
        EXPECT_EQ(fileBytes(first), "");
        EXPECT_EQ(fileBytes(third), "");
    }
}

TEST_F(Close, YesWritesBackNoDropsThenTheProgramEndsAtOnce) {
    const std::string first = ::testing::TempDir() + "session-close-yes-1.d88";
    const std::string third = ::testing::TempDir() + "session-close-no-3.d88";
    for (const std::string& p : {first, third}) std::remove(p.c_str());
    modifiedImage(0, first);
    modifiedImage(2, third);
    host.questionAnswers = {MessageAnswer::yes, MessageAnswer::no};
    host.sleptMs = 0;
    EXPECT_TRUE(onClose(session));
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(fileBytes(first), std::string(16, 'Z'));
    EXPECT_EQ(fileBytes(third), "");
    EXPECT_EQ(host.quits, 1);
    // No worker thread runs here: the shutdown has nothing to wait for and sleeps not at all.
    EXPECT_EQ(host.sleptMs, 0);
    onClose(session);  // the shutdown sequence runs once
    EXPECT_EQ(host.quits, 1);
    std::remove(first.c_str());
}

// A recording on the tape that was not saved is offered for saving like a
// modified disk: Cancel keeps the program, Yes with the file dialog
// cancelled saves nothing and keeps it too, No lets it close.
TEST_F(Close, AnUnsavedRecordingOnTheTapeIsOfferedForSaving) {
    newBlankTape((*m));
    deckPortC((*m), 0x00, 0xFF);  // bit 6 = 0: record
    deckPortA2000((*m), 0xFB);    // motor on
    deckPortC((*m), 0x80, 0xFF);  // bit 7 written
    deckPortA2000((*m), 0xF7);    // motor off
    ASSERT_TRUE(tapeHasUnsavedRecording((*m)));
    for (const MessageAnswer answer : {MessageAnswer::cancel, MessageAnswer::yes, MessageAnswer::no}) {
        host.messages.clear();
        host.questionAnswers = {answer};
        EXPECT_EQ(onClose(session), answer == MessageAnswer::no);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0], "Vexo-Trun TapeDeck: The tape holds a recording that was not saved. Save it?");
    }
    resetTapeDeck((*m));
}

}  // namespace
}  // namespace vexo::test
