// The window's extras: pasted text typed on the emulated keyboard, a new
// blank disk put into a drive, a drive's write protection, View > Scanlines,
// and the title naming the medium.
#include "hosts/qt/desktop_extras.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "cpu/processor.h"
#include "hosts/qt/text_typing.h"
#include "media/disk_drives.h"
#include "qt_fixture.h"

namespace vexo::test {
namespace {

class DesktopExtrasTest : public QtFixture {
protected:
    QAction* item(const char* name) { return window().findChild<QAction*>(name); }
};

// Two lines of a BASIC listing from the clipboard reach the key matrix in
// order, SHIFT with the shifted symbols, RETURN at each line end.
TEST_F(DesktopExtrasTest, PasteTypesTheClipboardAtTheMachinesPace) {
    QGuiApplication::clipboard()->setText("10 A=1\r\n20 \"\n");
    TextTyping& typing = host->typing();
    cpu.totalTStates.store(0);
    item("pasteText")->trigger();
    ASSERT_TRUE(typing.busy());
    std::vector<std::pair<int, uint8_t>> seen;  // (row, row bits) whenever a key is down
    for (uint64_t t = 0; t < 4'000'000ull * 3 && typing.busy(); t += 4000) {
        cpu.totalTStates.store(t);
        typing.typeDueKeys();
        for (int row = 3; row <= 11; ++row)
            if (keyRow(row) != 0xFF && (seen.empty() || seen.back() != std::make_pair(row, keyRow(row))))
                seen.emplace_back(row, keyRow(row));
    }
    EXPECT_FALSE(typing.busy()) << "all typed";
    const auto pressed = [&](int row, uint8_t mask) {
        for (const auto& [r, bits] : seen)
            if (r == row && (bits & mask) == 0) return true;
        return false;
    };
    EXPECT_TRUE(pressed(4, 0x02)) << "A";
    EXPECT_TRUE(pressed(3, 0x04)) << "RETURN";
    EXPECT_TRUE(pressed(11, 0x04)) << "SHIFT for the quote";
    item("stopTyping")->trigger();
}

TEST_F(DesktopExtrasTest, NewDiskImageGoesIntoTheDriveAndWriteProtectFollowsTheMenu) {
    QTemporaryDir dir;
    const QString path = dir.filePath("blank.d88");
    ASSERT_TRUE(host->extras().newDiskImage(1, path, true));
    EXPECT_TRUE(driveHasImage(1));
    EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(0x2B0 + 160 * 16 * (16 + 256)));
    QAction* protect = item("writeProtectDrive2");
    ASSERT_NE(protect, nullptr);
    protect->trigger();
    EXPECT_TRUE(driveWriteProtected(1));
    protect->trigger();
    EXPECT_FALSE(driveWriteProtected(1));
    ejectDisk(1);
}

TEST_F(DesktopExtrasTest, ScanlinesAndTheTitle) {
    item("viewScanlines")->trigger();
    EXPECT_TRUE(window().frameView().scanlines());
    item("viewScanlines")->trigger();
    EXPECT_FALSE(window().frameView().scanlines());

    std::strcpy(m->currentFile, "/somewhere/game.mzt");
    host->extras().refreshTitle();
    EXPECT_TRUE(window().windowTitle().endsWith("  -  game.mzt")) << window().windowTitle().toStdString();
    m->currentFile[0] = 0;
    host->extras().refreshTitle();
    EXPECT_FALSE(window().windowTitle().contains("game.mzt"));
}

}  // namespace
}  // namespace vexo::test
