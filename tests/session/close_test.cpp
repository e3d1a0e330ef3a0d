// Closing the window with a modified disk image: the question per drive, the
// write-back on Yes, and a failed write-back keeping the program open.
#include <cstdio>
#include <fstream>

#include "media/disk_drives.h"
#include "session/application.h"
#include "session_fixture.h"

namespace vexo::test {
namespace {

class Close : public SessionFixture {
protected:
    void TearDown() override {
        for (int d = 0; d < 4; ++d) ejectDisk(d);
        resetDrives();
        SessionFixture::TearDown();
    }
    void modifiedImage(int drive, const std::string& path) {
        std::lock_guard lock(driveMutex());
        DiskDrive& d = diskDrive(drive);
        d.imageKind = DiskImageKind::d88;
        d.imageSize = 16;
        d.image.fill(0x5A);
        d.modified = 1;
        d.imageFile = path;
    }
};

TEST_F(Close, FailedWriteBackKeepsTheProgramOpen) {
    modifiedImage(1, "/nonexistent-folder/disk.d88");
    host.questionAnswer = MessageAnswer::yes;
    EXPECT_FALSE(onClose());
    ASSERT_GE(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              "DISK UNIT: Drive 2 image is modified. Write back to \"/nonexistent-folder/disk.d88\" ?");
    EXPECT_EQ(host.quits, 0);
    EXPECT_TRUE(driveModified(1));
}

TEST_F(Close, YesWritesBackThenTheProgramEnds) {
    const std::string path = ::testing::TempDir() + "frontend-close.d88";
    modifiedImage(3, path);
    host.questionAnswer = MessageAnswer::yes;
    EXPECT_TRUE(onClose());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string(16, 'Z'));
    EXPECT_EQ(host.quits, 1);
    onClose();  // the shutdown sequence runs once
    EXPECT_EQ(host.quits, 1);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vexo::test
