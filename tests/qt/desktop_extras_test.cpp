// The window's extras: pasted text typed on the emulated keyboard, a new
// blank disk put into a drive, a drive's write protection, View > Scanlines,
// and the title naming the medium.
#include "hosts/qt/desktop_extras.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "hosts/posix/wav_stream_writer.h"
#include "hosts/qt/key_mapping_dialog.h"
#include "hosts/qt/sound_recording.h"
#include "hosts/qt/text_typing.h"
#include "key_log.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "qt_fixture.h"
#include "session/key_typer.h"
#include "session/turbo.h"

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
    item("pasteText")->trigger();
    ASSERT_TRUE(typing.busy());
    std::vector<std::pair<int, uint8_t>> seen;  // (row, row bits) whenever a key is down
    // The machine's loop types in emulated time, 1 ms a step here.
    for (uint64_t t = 0; t < 4'000'000ull * 3 && typing.busy(); t += 4000) {
        parts->loop().run(4000);
        for (int row = 3; row <= 11; ++row)
            if (keyRow(*m, row) != 0xFF && (seen.empty() || seen.back() != std::make_pair(row, keyRow(*m, row))))
                seen.emplace_back(row, keyRow(*m, row));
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

// A pasted listing with Turbo on, the loop driven as the window's loop thread
// drives it (each 10 ms of the wall clock a tick of the free clock's
// T-states): the machine sees the keys at the same emulated moments as at
// the normal clock, each pressed once and none held long enough to repeat.
TEST_F(DesktopExtrasTest, PastedTextWithTurboOnTypesEachKeyOnce) {
    std::string text;  // a listing of about 300 keys, no shifted letters
    for (int line = 10; text.size() < 300; line += 10)
        text += std::to_string(line) + " PRINT \"SAVED BY VEXO\";" + std::to_string(line) + "\n";
    // The shortest hold and gap the machine's BASIC takes (15 ms, 10 ms) keep the run short.
    host->typing().setKeyTiming(minKeyHold, minKeyGap);
    const auto typeWith = [&](bool turbo) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        KeyLog log;
        log.watch(*m);
        setTurbo(session(), TurboSource::menu, turbo);
        item("pasteText")->trigger();
        for (int tick = 0; tick < 10000 && host->typing().busy(); ++tick)
            parts->loop().run(static_cast<uint64_t>(m->cpu.tStatesPerTick.load()));
        setTurbo(session(), TurboSource::menu, false);
        parts->loop().run(400'000);  // the last release seen
        log.stop();
        // From the first key on: the two runs start at different T-state counts.
        const uint64_t first = log.changes.size() > 1 ? log.changes[1].first : 0;
        for (auto& change : log.changes) change.first -= std::min(change.first, first);
        return std::make_pair(log.text(), log.presses());
    };
    // A host that runs 100 MHz in 10 ms: Turbo's tick is 2.5 s of the 4 MHz machine's time (250x).
    m->maxClockCount.store(1'000'000);
    const auto [normal, normalPresses] = typeWith(false);
    const auto [turbo, turboPresses] = typeWith(true);
    ASSERT_GT(m->cpu.tStatesPerTick.load(), 0);
    EXPECT_EQ(turbo, normal);
    EXPECT_EQ(turboPresses.count, static_cast<int>(text.size()));
    EXPECT_LT(turboPresses.longestHold, 2'000'000u) << "a key held 0.5 s repeats";
    EXPECT_TRUE(turboPresses.allReleased);
}

TEST_F(DesktopExtrasTest, NewDiskImageGoesIntoTheDriveAndWriteProtectFollowsTheMenu) {
    QTemporaryDir dir;
    const QString path = dir.filePath("blank.d88");
    ASSERT_TRUE(host->extras().newDiskImage(1, path, true));
    EXPECT_TRUE(driveHasImage(*m, 1));
    EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(0x2B0 + 160 * 16 * (16 + 256)));
    QAction* protect = item("writeProtectDrive2");
    ASSERT_NE(protect, nullptr);
    protect->trigger();
    EXPECT_TRUE(driveWriteProtected(*m, 1));
    protect->trigger();
    EXPECT_FALSE(driveWriteProtected(*m, 1));
    ejectDisk(*m, 1);
}

TEST_F(DesktopExtrasTest, ScanlinesFollowTheViewMenu) {
    item("viewScanlines")->trigger();
    EXPECT_TRUE(window().frameView().scanlines());
    item("viewScanlines")->trigger();
    EXPECT_FALSE(window().frameView().scanlines());
}

}  // namespace
}  // namespace vexo::test
namespace vexo::test {
namespace {

// A host key added to an emulated key reaches the key matrix; a key that
// pressed another one moves over; defaults come back; the map goes out to a
// text file and back.
TEST_F(DesktopExtrasTest, KeyMappingReachesTheMatrixAndTravelsAsText) {
    KeyMappingDialog dialog(&window(), *m);
    const int a = KeyMappingDialog::indexOfKey("A");
    const int tab = KeyMappingDialog::indexOfKey("TAB");
    ASSERT_GE(a, 0);
    ASSERT_GE(tab, 0);
    EXPECT_TRUE(dialog.hostKeysShown(tab).contains("End")) << "MZ TAB on keyboards without Muhenkan";

    dialog.addKey(a, Qt::Key_F13);
    EXPECT_TRUE(dialog.hostKeysShown(a).contains("F13"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier);
    QApplication::sendEvent(&window(), &press);
    EXPECT_EQ(keyRow(*m, 4) & 0x02, 0) << "F13 presses A";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F13, Qt::NoModifier);
    QApplication::sendEvent(&window(), &release);
    EXPECT_EQ(keyRow(*m, 4) & 0x02, 0x02);

    EXPECT_EQ(dialog.previousTarget(Qt::Key_F13), "A") << "a conflict is named before a key moves";
    const QString text = dialog.exportText();
    EXPECT_TRUE(text.contains("F13 = A")) << text.toStdString();
    dialog.restoreDefaults();
    EXPECT_FALSE(dialog.hostKeysShown(a).contains("F13"));
    EXPECT_TRUE(dialog.importText(text + "Nonsense = Z\n").contains("Nonsense = Z"));
    EXPECT_TRUE(dialog.hostKeysShown(a).contains("F13")) << "the good lines were taken";
    dialog.restoreDefaults();
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// View > Record Sound... keeps every block the sound output is given, in a
// WAV file the same writer as --record-wav makes, until it is stopped.
TEST_F(DesktopExtrasTest, RecordSoundWritesTheBlocksUntilStopped) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.wav");
    SoundRecording& recording = host->soundRecording();
    ASSERT_TRUE(recording.start(path));
    EXPECT_FALSE(window().findChild<QAction*>("recordSound")->isEnabled());
    const std::vector<uint8_t> block = {0x80, 0xC0, 0x40, 0x80, 0xFF};
    recordSoundBlock(block.data(), static_cast<int>(block.size()));
    recordSoundBlock(block.data(), 2);
    ASSERT_TRUE(recording.stop());
    recordSoundBlock(block.data(), 3);  // after the stop: not kept
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<uint8_t> samples = block;
    samples.insert(samples.end(), block.begin(), block.begin() + 2);
    const std::vector<uint8_t> want = wavFile(samples, SoundRecording::sampleRate);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), want);
    EXPECT_TRUE(window().findChild<QAction*>("recordSound")->isEnabled());
}

}  // namespace
}  // namespace vexo::test
