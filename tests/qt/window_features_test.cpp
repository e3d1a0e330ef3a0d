// The window's additions: settings kept between runs, recent files, the
// status bar's drive lamp, screenshots and turbo.
#include "hosts/qt/window_features.h"

#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "../support/disk_helpers.h"
#include "boot/loader.h"
#include "boot/tape_media.h"
#include "cpu/processor.h"
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"
#include "hosts/qt/app_settings.h"
#include "hosts/qt/recent_files_menu.h"
#include "hosts/qt/screenshot.h"
#include "hosts/qt/status_bar.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/floppy_controller.h"
#include "media/tape_deck.h"
#include "qt_fixture.h"
#include "session/recent_files.h"
#include "session/turbo.h"

namespace vexo::test {
namespace {

// Each test runs on a fresh object of this class, so it gets its own temporary folder, which goes
// when the object does. Recent files and turbo are cleared on both sides of a test because the
// session keeps them outside the folder.
class WindowFeaturesTest : public QtFixture {
protected:
    QTemporaryDir folder;

    // The inherited set-up comes first because session() is used straight after it. A failed
    // ASSERT here keeps the test body from running, so no test writes into a folder that could not
    // be made.
    void SetUp() override {
        QtFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        session().recentFiles.clear();
        forgetTurbo(session());
    }
    // The drives are reset while the folder still exists: the lamp tests leave an image from it
    // inserted, and the folder is removed only after this method, with the object's members. The
    // inherited tear-down goes last because the lines above still use the machine and the session.
    void TearDown() override {
        resetDrives(*m);
        session().recentFiles.clear();
        forgetTurbo(session());
        QtFixture::TearDown();
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    WindowFeatures& features() { return host->features(); }
};

// The whole structure is compared with ==, so a value that write or read passes over shows up as a
// difference as long as it was set away from its default here.
TEST_F(WindowFeaturesTest, SettingsSurviveARestart) {
    AppSettings written;
    written.colourDisplay = true;
    written.physicalView = true;
    written.viewScale = 3;
    written.windowPosition = QPoint(120, 80);
    written.windowSize = QSize(900, 640);
    written.windowMaximized = true;
    written.volume = 7;
    written.soundMode = 2;
    written.clockKhz = 8000;
    written.tapePitch = 75;
    written.tapeThreshold = 200;
    written.statusBarShown = false;
    written.folders["dat"] = "/tmp/programs";
    written.folders["d88"] = "/tmp/disks";
    written.screenshotFolder = "/tmp/pictures";
    written.recentFiles = {"/tmp/a.mzt", "/tmp/b.d88"};
    {
        // The inner scope is needed: QSettings writes its pending changes at the latest when it is
        // destroyed, so the file is complete before the second object reads it.
        QSettings store(path("a.ini"), QSettings::IniFormat);
        written.write(store);
    }
    QSettings again(path("a.ini"), QSettings::IniFormat);  // a new run reads the file anew
    EXPECT_EQ(AppSettings::read(again), written);
}

// Each case spoils one key in a file of its own and expects the complete default settings back. A
// bad value must therefore neither be taken over nor disturb the settings beside it. Values of the
// wrong type and values out of range are treated alike: a scale of 7 and a scale of "big" end the
// same way.
TEST_F(WindowFeaturesTest, UnreadableSettingsFallBackToTheirDefaults) {
    struct Case {
        const char* key;
        QVariant value;
    };
    const Case cases[] = {
        {"view/scale", 7},
        {"view/scale", "big"},
        {"sound/volume", 33},
        {"sound/volume", "loud"},
        {"sound/mode", -1},
        {"cpu/clockKhz", 500},
        {"cpu/clockKhz", 200000},
        {"tape/pitch", 5},
        {"tape/threshold", 241},
        {"display/colour", "perhaps"},
        {"view/statusBar", "sometimes"},
        {"window/position", "here"},
        {"window/size", QSize(20, 20)},
        {"window/maximized", "perhaps"},
    };
    const AppSettings defaults;
    for (const Case& c : cases) {
        // The pointer difference is the index of the case, giving bad-0.ini to bad-13.ini. It
        // works because c is a reference into the array; a copy would have an unrelated address.
        const QString file = path(QString("bad-%1.ini").arg(&c - cases));
        {
            QSettings store(file, QSettings::IniFormat);
            store.setValue(c.key, c.value);
        }
        QSettings store(file, QSettings::IniFormat);
        EXPECT_EQ(AppSettings::read(store), defaults) << c.key << " = " << c.value.toString().toStdString();
    }
}

// The round trip goes through the live window and machine, not through a bare AppSettings. Between
// store and restore each checked machine value is set to something else, for example the pitch
// from 90 to 60, as otherwise the checks would pass even if restore did nothing.
TEST_F(WindowFeaturesTest, TheWindowStoresAndRestoresTheMachineSettings) {
    runCommand(session(), commandColourDisplay);
    runCommand(session(), commandPwmMode);
    session().volumeSetting.store(5);
    m->tapePitch.store(90);
    m->cpuClockKhz.store(12000);
    window().setViewScale(2);
    // The size is taken after setViewScale because the scale sizes the window itself. Restoring
    // has to respect the same order: the checks below want scale 2 and this larger size together,
    // so the size must not be lost to the one the scale gives.
    const QSize resized = window().size() + QSize(120, 60);  // resized by hand after the scale
    window().resize(resized);
    session().recentFiles.add("/tmp/x.mzt");
    features().setDialogFolder("dat", folder.path());
    {
        QSettings store(path("run.ini"), QSettings::IniFormat);
        features().store(store);
    }
    // Back to the start-up state, as a new run begins.
    runCommand(session(), commandGreenDisplay);
    // The sound mode is left here so that the value 2 checked below, which commandPwmMode set
    // before the store, can come only from the file.
    runCommand(session(), commandMusicMode);
    session().volumeSetting.store(16);
    m->tapePitch.store(60);
    m->cpuClockKhz.store(4000);
    window().setViewScale(1);
    session().recentFiles.clear();

    QSettings store(path("run.ini"), QSettings::IniFormat);
    features().restore(store, false);
    EXPECT_EQ(m->colourMonitor.load(), 1u);
    EXPECT_EQ(m->soundMode.load(), 2);
    EXPECT_EQ(session().volumeSetting.load(), 5);
    EXPECT_EQ(m->tapePitch.load(), 90u);
    EXPECT_EQ(m->cpuClockKhz.load(), 12000);
    EXPECT_EQ(window().viewScale(), 2);
    EXPECT_EQ(window().size(), resized);
    EXPECT_EQ(session().recentFiles.entries(), std::vector<std::string>{"/tmp/x.mzt"});
    EXPECT_EQ(features().dialogFolder("dat"), folder.path());
    // A kind of file with no remembered folder falls back to the folder the program started in.
    // That equals the current path here because this test does not change directory.
    EXPECT_EQ(features().dialogFolder("never-used"), QDir::currentPath());
}

// The window comes back where its client area was: not moved by the title
// bar at each restart, not to (0,0) after a maximised end, and whole on its
// screen when the remembered size is larger than the screen.
TEST_F(WindowFeaturesTest, TheWindowComesBackWhereItWasAndWholeOnTheScreen) {
    window().show();
    window().setGeometry(QRect(400, 300, 700, 500));
    QCoreApplication::processEvents();
    // Each run stores what the run before restored, so an error the size of the title bar would
    // add up from run to run instead of being hidden by a fixed starting point.
    for (int run = 0; run < 3; ++run) {
        {
            QSettings store(path("place.ini"), QSettings::IniFormat);
            features().store(store);
        }
        // The window is moved and shrunk first, so that the geometry checked below has to come
        // from the file.
        window().setGeometry(QRect(10, 10, 300, 200));
        QSettings store(path("place.ini"), QSettings::IniFormat);
        features().restore(store, false);
        // The window system may apply a new geometry through events, so they are handled before
        // the geometry is read. The same holds after the changes of window state below.
        QCoreApplication::processEvents();
        EXPECT_EQ(window().geometry(), QRect(400, 300, 700, 500)) << "run " << run;
    }

    window().showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window().isMaximized());
    {
        QSettings store(path("max.ini"), QSettings::IniFormat);
        features().store(store);
    }
    // The keys are read directly, without restore, to show what a maximised window stores: the
    // place and size it would return to, 400,300 and 700 x 500, and not those of the maximised
    // window.
    QSettings maximised(path("max.ini"), QSettings::IniFormat);
    EXPECT_EQ(maximised.value("window/position").toPoint(), QPoint(400, 300));
    EXPECT_EQ(maximised.value("window/size").toSize(), QSize(700, 500));
    window().showNormal();
    QCoreApplication::processEvents();

    {
        // The file is written by hand since a window this large may not be obtainable on the
        // test's screen.
        QSettings store(path("large.ini"), QSettings::IniFormat);
        store.setValue("window/position", QPoint(400, 300));
        store.setValue("window/size", QSize(2600, 1700));
    }
    QSettings large(path("large.ini"), QSettings::IniFormat);
    features().restore(large, false);
    QCoreApplication::processEvents();
    // The frame is checked, not just the client area, so the title bar and borders must fit as
    // well. On a screen that begins at 0,0, cutting the size to the screen's would not be enough:
    // a window that wide still placed at 400 would hang over the right edge, so the position has
    // to give way too.
    const QRect screen = window().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window().frameGeometry()))
        << window().frameGeometry().x() << "," << window().frameGeometry().y() << " "
        << window().frameGeometry().width() << "x" << window().frameGeometry().height();
    window().hide();
}

// Every setting goes to one file, whichever part of the window keeps it.
TEST_F(WindowFeaturesTest, EverySettingGoesToOneFile) {
    useOneSettingsFile();
    const QString main = QSettings(QSettings::IniFormat, QSettings::UserScope, "Vexo-Trun", "Vexo-Trun").fileName();
    EXPECT_EQ(QSettings().fileName(), main) << "language and view choices";
    EXPECT_EQ(settingsFilePath(), main);
    // The names and the default format belong to the whole process. They are put back so that a
    // plain QSettings() in a later test does not open this file.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
    QSettings::setDefaultFormat(QSettings::NativeFormat);
}

// A settings file that is a pipe is never opened (it would hold the window
// for good); one that may not be written is named, once, in the status bar.
TEST_F(WindowFeaturesTest, ASettingsFileThatCannotBeUsedIsNamed) {
    useOneSettingsFile();
    // QSettings puts an ini file at root/organisation/application.ini, and setPath takes the root.
    // Going up from the file gives the organisation's folder, and going up once more gives the
    // root that is put back at the end.
    const QString original = QFileInfo(QFileInfo(settingsFilePath()).absolutePath()).absolutePath();
    // A new path applies only to QSettings objects made later, so it has to be set before the file
    // name is asked for.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path("config"));
    const QString file = settingsFilePath();
    // Neither an output stream nor mkfifo creates missing folders, so the folder has to be there
    // before the cases make their files.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const struct {
        const char* name;
        std::function<void()> make;
        QString said;
        int scale;  // what the view scale reads as, without waiting
    } cases[] = {
        {"missing", [] {}, "", 1},
        {"regular", [&] { std::ofstream(file.toStdString()) << "[view]\nscale=2\n"; }, "", 2},
        {"read-only",
         [&] {
             std::ofstream(file.toStdString()) << "[view]\nscale=2\n";
             std::filesystem::permissions(file.toStdString(), std::filesystem::perms::owner_read);
         },
         "Settings are not saved: " + file + ": Permission denied", 2},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.toLocal8Bit().constData(), 0600), 0); },
         "Settings are not saved: " + file + " is not a regular file", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is set again for each case, so that whatever the check below does with the
        // fallback folder cannot carry over to the next case.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path("config"));
        // A failed ASSERT inside one of these functions leaves just that function; the checks
        // below still run for the case.
        c.make();
        // This must come before the read below. Opening a pipe for reading waits until somebody
        // opens it for writing, so in the pipe case a QSettings still aimed at it would hang the
        // test. A read-only file stays readable: its scale of 2 is still found although saving is
        // reported as impossible.
        EXPECT_EQ(settingsFileProblem(path("fallback")), c.said);
        EXPECT_EQ(QSettings().value("view/scale", 1).toInt(), c.scale);
        // Without the error code these calls could throw: the first case leaves no file behind.
        // The file has to go before the next case, as mkfifo fails on a path that exists and a
        // read-only file cannot be opened for writing by an ordinary user.
        std::error_code ignored;
        std::filesystem::permissions(file.toStdString(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove(file.toStdString(), ignored);
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, original);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
    QSettings::setDefaultFormat(QSettings::NativeFormat);
}

// The file named on the command line is noted at start-up, before the
// remembered settings come back: it stays the newest recent file.
TEST_F(WindowFeaturesTest, TheStartFileStaysInTheRecentFiles) {
    {
        QSettings store(path("recent.ini"), QSettings::IniFormat);
        store.setValue("recent/files", QStringList{"/tmp/a.mzt", "/tmp/b.d88"});
    }
    noteFileLoaded(session(), "/tmp/start.mzt");  // as start-up does for the command line's file
    QSettings store(path("recent.ini"), QSettings::IniFormat);
    features().restore(store, false);
    EXPECT_EQ(session().recentFiles.entries(),
              (std::vector<std::string>{"/tmp/start.mzt", "/tmp/a.mzt", "/tmp/b.d88"}));
}

// The first file dialog opens in the folder the program was started from
// (start-up makes the program's folder the current one), and a full path
// typed in leaves the dialog in that file's folder, not the one shown.
TEST_F(WindowFeaturesTest, FileDialogsOpenInTheStartFolderAndFollowTheFileChosen) {
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));  // as start-up goes to the program's folder
    EXPECT_EQ(features().dialogFolder("dat"), started);
    // The current directory belongs to the whole process, and the temporary folder is deleted
    // after the test, so it must not stay current.
    ASSERT_TRUE(QDir::setCurrent(started));

    QDir(folder.path()).mkpath("shown");
    QDir(folder.path()).mkpath("elsewhere");
    const QString chosen = path("elsewhere/game.mzt");
    // The file is created empty because a dialog that asks for existing files refuses a name that
    // is not there.
    QFile(chosen).open(QIODevice::WriteOnly);
    features().setDialogFolder("dat", path("shown"));
    // The hook is set up before the dialog is asked for: a modal dialog keeps its caller waiting
    // until it closes, so nothing after the call could fill it in.
    whenModalOpens([&](QWidget* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        // This is the object name of the name field in Qt's own file dialog. A native dialog has
        // no such child, which is why the pointer is checked.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name != nullptr) name->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    std::atomic<bool> done{false};
    std::string answer;
    // The request comes from a second thread, while this one, which owns the widgets, goes on
    // handling events so that the dialog can open and be answered. Waiting in join() at once would
    // leave nobody to run it.
    std::thread user([&] {
        answer = host->openFileDialog("MZ-2000 OBJECT File", {{"All files", "*"}}, "dat");
        done.store(true);
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining comes before answer is read, so the string is completely written and no longer
    // shared. A std::thread destroyed without being joined would also end the program.
    user.join();
    EXPECT_EQ(answer, chosen.toStdString());
    EXPECT_EQ(features().dialogFolder("dat"), path("elsewhere"));
}

// The screenshot folder dialog first offers a folder that exists (the
// pictures folder need not), so its Choose button works.
TEST_F(WindowFeaturesTest, TheFirstScreenshotFolderOfferedExists) {
    QStandardPaths::setTestModeEnabled(true);  // a pictures folder that was never made
    QString offered;
    whenModalOpens([&](QWidget* d) {
        offered = static_cast<QFileDialog*>(d)->directory().absolutePath();
        static_cast<QDialog*>(d)->reject();
    });
    features().chooseScreenshotFolder();
    QStandardPaths::setTestModeEnabled(false);
    // The text stays empty if the dialog never opened, so this check tells that case apart from a
    // folder that does not exist.
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_TRUE(QDir(offered).exists()) << offered.toStdString();
    EXPECT_TRUE(features().settings().screenshotFolder.isEmpty()) << "cancelled: nothing chosen";
}

// Alt+F4 closes the window under window managers before the window hears
// it: the Memory Dump item names Shift+Alt+F4 too, which they leave alone,
// and that key dumps memory.
TEST_F(WindowFeaturesTest, MemoryDumpHasAKeyWindowManagersLeaveAlone) {
    const QAction* item = window().findChild<QAction*>("memoryDump");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().contains("Shift+Alt+F4")) << item->text().toStdString();
    const std::string medium = path("game.mzt").toStdString();
    // The dump takes its name from the current file with .dat added, here game.mzt.dat, so a
    // medium in the temporary folder keeps the dump there too.
    std::snprintf(m->currentFile, sizeof m->currentFile, "%s", medium.c_str());
    // The events go straight to the window, past any window manager, so what is tested is the
    // window's own handling of the key. sendEvent returns after the event is handled, and the dump
    // must be on disk without further events being processed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::ShiftModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::ShiftModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&window(), &release);
    // 65536 bytes is 64 KiB, the full range a 16-bit address reaches. A missing file has size 0
    // here, so this also proves that the dump was written.
    EXPECT_EQ(QFileInfo(QString::fromStdString(medium + ".dat")).size(), 65536);
    // A zero in the first place makes the name empty, so the machine no longer points to a file in
    // the folder about to be deleted.
    m->currentFile[0] = 0;
}

// Twelve additions to a list of ten leave /f11 down to /f2. Adding /f5 again moves it to the front
// instead of repeating it, so the list then begins /f5, /f11 and still has ten entries.
TEST(RecentFilesList, NewestFirstWithoutRepeatsAndAtMostTen) {
    RecentFiles list;
    for (int i = 0; i < 12; ++i) list.add("/f" + std::to_string(i));
    list.add("/f5");
    const std::vector<std::string> e = list.entries();
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e.front(), "/f5");
    EXPECT_EQ(e[1], "/f11");
    EXPECT_EQ(std::count(e.begin(), e.end(), "/f5"), 1);
    EXPECT_EQ(std::find(e.begin(), e.end(), "/f0"), e.end());  // the oldest fell off
    // Assigning replaces the former entries and keeps the given order, but drops empty names and
    // later repeats: of the four given, /a and /b remain.
    list.assign({"/a", "", "/a", "/b"});
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/a", "/b"}));
}

// The menu shows the list as it was at the last rebuild, so the test rebuilds it after each change
// to the list. Each entry carries the full path as its data, which is what is compared here.
TEST_F(WindowFeaturesTest, RecentFilesMenuListsLoadsAndForgetsMissingFiles) {
    const std::string gone = path("gone.mzt").toStdString();
    const std::string there = path("there.mzt").toStdString();
    session().recentFiles.add(gone);
    session().recentFiles.add(there);
    RecentFilesMenu& menu = features().recentMenu();
    menu.rebuild();
    QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 4);  // two files, a separator, "Clear list"
    EXPECT_EQ(items[0]->data().toString().toStdString(), there);
    EXPECT_EQ(items[1]->data().toString().toStdString(), gone);
    EXPECT_EQ(items[3]->text(), RecentFilesMenu::clearText);

    QString shown;
    // The hook stands in for the user: it keeps the text of the message and closes the box,
    // without which trigger() below would wait for an answer.
    whenModalOpens([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) shown = box->text();
        w->close();
    });
    items[1]->trigger();
    EXPECT_TRUE(shown.contains("gone.mzt")) << shown.toStdString();
    // Choosing a file that has gone removes just that entry; the other file stays.
    EXPECT_EQ(session().recentFiles.entries(), std::vector<std::string>{there});

    menu.rebuild();
    // The actions are fetched anew instead of taken from items, because a rebuild may have
    // replaced them.
    menu.actions().last()->trigger();  // "Clear list"
    EXPECT_TRUE(session().recentFiles.entries().empty());
    menu.rebuild();
    // An empty list still gives one entry, disabled, so the menu does not open blank and there is
    // nothing to clear.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
}

// The lamp depends on two things: whether bytes were transferred and how long ago. The test passes
// the time to refresh() itself, so it checks both without waiting. Drive numbers count from 0 in
// the calls and from 1 in the lamps' names.
TEST_F(WindowFeaturesTest, DriveLampLightsWhileTheControllerReadsTheDisk) {
    LogicalDisk disk;
    disk.sectors[0] = std::vector<uint8_t>(256, 0xA5);
    const std::string image = path("lamp.d88").toStdString();
    {
        const std::vector<uint8_t> bytes = disk.d88();
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(insertDisk(*m, 0, image, true));
    StatusBar& bar = features().statusBar();
    auto* lamp1 = bar.findChild<QLabel*>("driveLamp1");
    auto* lamp2 = bar.findChild<QLabel*>("driveLamp2");
    ASSERT_NE(lamp1, nullptr);
    ASSERT_NE(lamp2, nullptr);
    // The first refresh gives a state to compare with: inserting a disk names it in the tooltip
    // but must not light the lamp.
    bar.refresh(1000);
    EXPECT_FALSE(lamp1->property("lit").toBool());
    EXPECT_EQ(lamp1->toolTip(), "lamp.d88");

    // Read sector 1 of track 0 on drive 1, as the disk boot does.
    fdcPortOut(*m, 0xDC, 0x84);
    fdcPortOut(*m, 0xDD, 0x01);
    // The sector number goes out complemented. ~1 is computed as an int, giving -2, and the cast
    // cuts it to the byte 0xFE; the command below likewise becomes 0x7F.
    fdcPortOut(*m, 0xDA, static_cast<uint8_t>(~1));
    fdcPortOut(*m, 0xD8, static_cast<uint8_t>(~0x80));
    for (int i = 0; i < 11; ++i) fdcPortIn(*m, 0xD8);
    uint8_t first = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = fdcPortIn(*m, 0xDB);  // the disk holds the data complemented
        if (i == 0) first = b;
    }
    EXPECT_EQ(first, 0xA5);
    bar.refresh(1100);
    EXPECT_TRUE(lamp1->property("lit").toBool());
    EXPECT_FALSE(lamp2->property("lit").toBool());
    // The refresh at 1100 still showed the lamp lit. One millisecond beyond the hold time is past
    // its end whether or not the limit itself counts as lit.
    bar.refresh(1100 + StatusProbe::lampHoldMs + 1);  // no transfer since: the lamp goes out
    EXPECT_FALSE(lamp1->property("lit").toBool());
}

TEST_F(WindowFeaturesTest, StatusBarShowsModeSpeedAndTurbo) {
    StatusBar& bar = features().statusBar();
    bar.refresh(0);
    EXPECT_EQ(bar.shown().mode, "MZ-2000");
    setTurbo(session(), TurboSource::key, true);
    bar.refresh(10);
    EXPECT_TRUE(bar.shown().turbo);
    EXPECT_NE(bar.findChild<QLabel*>("speed")->text().indexOf("TURBO"), -1);
    setTurbo(session(), TurboSource::key, false);
    bar.refresh(20);
    EXPECT_FALSE(bar.shown().turbo);
    // 4 MHz is 4000 clocks a millisecond, so 40000 clocks in 10 ms is exactly normal speed and
    // 80000 is twice that.
    EXPECT_EQ(speedPercentOf(40000, 10), 100);  // 4 MHz for 10 ms
    EXPECT_EQ(speedPercentOf(80000, 10), 200);
}

// The samples are read directly from the deck, so the position moves by a known amount without a
// running machine. At 24000 samples a second, 30000 samples are 1.25 s, shown as 1s, and 60000 are
// 2.5 s, shown as 2s: the fraction is dropped, not rounded.
TEST_F(WindowFeaturesTest, StatusBarShowsTheTapeAndItsPosition) {
    const QString tapeFile = path("song.mti");
    {
        QFile f(tapeFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, '\x80'));
    }
    // An open file does not carry its name, so the name on the bar comes from the file noted as
    // loaded.
    noteFileLoaded(session(), tapeFile.toStdString());
    setTapeFile(*m, std::fopen(tapeFile.toLocal8Bit().constData(), "rb"));
    m->tapePitch.store(60);  // 24000 samples a second
    std::vector<uint8_t> samples(30000);
    ASSERT_EQ(readTapeSamples(*m, samples.data(), 30000), 30000);
    StatusBar& bar = features().statusBar();
    bar.refresh(0);
    auto* tape = bar.findChild<QLabel*>("tape");
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->text().toStdString(), "TAPE song.mti  STOP 1s");
    ASSERT_EQ(readTapeSamples(*m, samples.data(), 30000), 30000);
    startPlay(*m);
    bar.refresh(10);
    EXPECT_EQ(tape->text().toStdString(), "TAPE song.mti  PLAY 2s");
    stopDeck(*m);
    resetTapeDeck(*m);
}

// The boot menu holds the processor: the bar says IPL, not a frozen 0%.
TEST_F(WindowFeaturesTest, StatusBarShowsIplWhileTheBootMenuHolds) {
    m->iplMenuActive.store(1);
    StatusBar& bar = features().statusBar();
    // Speed needs two refreshes to be measured over a span. After a second in which the processor
    // did nothing, a plain measurement would give 0%, and the text must say IPL instead.
    bar.refresh(0);
    bar.refresh(1000);
    auto* speed = bar.findChild<QLabel*>("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->text().toStdString(), "MZ-2000  IPL");
    m->iplMenuActive.store(0);
}

// A recording names itself on the bar, booted or inserted, whatever file was
// loaded before it.
TEST_F(WindowFeaturesTest, StatusBarNamesTheRecordingInTheDeck) {
    TapeHeader header;
    header.attribute = 1;
    header.programSize = 16;
    header.loadAddress = 0x1200;
    header.execAddress = 0x1200;
    const std::string name = "SONG";
    std::copy(name.begin(), name.end(), header.name.begin());
    // The name in the header ends with a carriage return, 0x0D, directly after its last letter.
    header.name[name.size()] = 0x0D;
    const auto head = writeTapeHeader(header);
    std::vector<uint8_t> mzt(head.begin(), head.end());
    // The header is followed by 16 bytes of program, the number programSize announces. The two
    // have to agree for the recording to be well formed.
    mzt.resize(mzt.size() + 16, 0x76);
    const auto wav = encodeTapeRecording(mzt, nullptr);
    ASSERT_TRUE(wav.ok());
    // Both recordings have the same contents and differ in file name alone, so the bar cannot tell
    // them apart by the name in the tape header.
    for (const char* file : {"first.wav", "second.wav"}) {
        std::ofstream(path(file).toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(wav->data()), static_cast<std::streamsize>(wav->size()));
    }
    // This makes another file the last one noted. A bar that just showed the last loaded file
    // would say older.mzt in both checks below.
    noteFileLoaded(session(), path("older.mzt").toStdString());
    StatusBar& bar = features().statusBar();
    auto* tape = bar.findChild<QLabel*>("tape");
    ASSERT_NE(tape, nullptr);
    ASSERT_TRUE(bootTapeRecording(*m, path("first.wav").toStdString()));
    bar.refresh(0);
    EXPECT_TRUE(tape->text().startsWith("TAPE first.wav ")) << tape->text().toStdString();
    ASSERT_TRUE(insertTapeRecording(*m, path("second.wav").toStdString()));
    bar.refresh(10);
    EXPECT_TRUE(tape->text().startsWith("TAPE second.wav ")) << tape->text().toStdString();
    stopDeck(*m);
    resetTapeDeck(*m);
}

// The disk boot reads the boot program without the controller: the drive's
// lamp lights for it all the same.
TEST_F(WindowFeaturesTest, DriveLampLightsForADiskBoot) {
    const std::string image = path("boot.d88").toStdString();
    {
        const std::vector<uint8_t> bytes = masterDisk({0x76}).d88();
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The disk goes into the second drive and the first is left without one. bootFromDisk is given
    // no drive, so it has to find this one, and the second lamp must answer.
    ASSERT_TRUE(insertDisk(*m, 1, image, true));
    StatusBar& bar = features().statusBar();
    auto* lamp2 = bar.findChild<QLabel*>("driveLamp2");
    ASSERT_NE(lamp2, nullptr);
    bar.refresh(1000);
    // Inserting the disk alone leaves the lamp dark, so the light seen after the boot comes from
    // the boot's own reading.
    EXPECT_FALSE(lamp2->property("lit").toBool());
    ASSERT_TRUE(bootFromDisk(*m));
    bar.refresh(1100);
    EXPECT_TRUE(lamp2->property("lit").toBool());
}

// A message takes the whole bar while it shows, so a 1x window shows it whole.
TEST_F(WindowFeaturesTest, StatusMessagesAreNotCutByTheFields) {
    StatusBar& bar = features().statusBar();
    // The window must be shown first: isVisible() is false for a child of a hidden window, so the
    // checks for hidden fields would otherwise pass without a message.
    window().show();
    bar.refresh(0);
    auto* speed = bar.findChild<QLabel*>("speed");
    auto* lamp1 = bar.findChild<QLabel*>("driveLamp1");
    ASSERT_TRUE(speed != nullptr && lamp1 != nullptr);
    EXPECT_TRUE(speed->isVisible());
    bar.showMessage("Screenshot saved: /home/someone/Pictures/vexotrun-2026-12-15-21-52-49-1x.png");
    EXPECT_FALSE(speed->isVisible());
    EXPECT_FALSE(lamp1->isVisible());
    bar.clearMessage();
    EXPECT_TRUE(speed->isVisible());
    EXPECT_TRUE(lamp1->isVisible());
    window().hide();
}

// The texts are made from plain snapshots, without a window or machine. Pausing replaces the
// percentage, turbo is added after it, and a deck without a tape gives no text at all.
TEST(StatusTexts, SpeedAndTapeAsShown) {
    struct Case {
        StatusSnapshot s;
        const char* speed;
        const char* tape;
    };
    StatusSnapshot running;
    running.mode = "MZ-2000";
    running.speedPercent = 100;
    StatusSnapshot turbo = running;
    turbo.turbo = true;
    turbo.speedPercent = 812;
    StatusSnapshot paused = running;
    paused.mode = "MZ-80B";
    paused.paused = true;
    // A tape without a name keeps the gap where the name would stand, hence the two spaces before
    // STOP in the expected text.
    paused.tape = {true, false, "", 0};
    StatusSnapshot playing = running;
    playing.tape = {true, true, "a.mzt", 75};
    StatusSnapshot recording = running;
    // A recording tape also counts as running, so the recording mark has to win over PLAY.
    recording.tape = {true, true, "New tape", 3, true};
    const Case cases[] = {
        {running, "MZ-2000  100%", ""},
        {turbo, "MZ-2000  812% TURBO", ""},
        {paused, "MZ-80B  PAUSE", "TAPE  STOP 0s"},
        {playing, "MZ-2000  100%", "TAPE a.mzt  PLAY 75s"},
        {recording, "MZ-2000  100%", "TAPE New tape  REC 3s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s.speedText(), c.speed);
        EXPECT_EQ(c.s.tapeText(), c.tape);
    }
}

// Turbo is kept per source, so letting go of the key does not end what the menu item switched on.
// It ends when the last source lets go.
TEST_F(WindowFeaturesTest, TurboHoldsWhileAnySourceAsksAndMutesTheSound) {
    m->maxClockCount.store(500000);
    session().volumeSetting.store(12);
    setTurbo(session(), TurboSource::menu, true);
    setTurbo(session(), TurboSource::key, true);
    setTurbo(session(), TurboSource::key, false);
    EXPECT_TRUE(turboActive(session()));  // the menu item still holds it
    // A tick holds ten times the clock in kHz, which is 10 ms of clocks: 4000 kHz gives 40000.
    // With turbo on the maximum takes the place of the set clock, so 500000 gives 5000000.
    EXPECT_EQ(m->cpu.tStatesPerTick.load(), 500000 * 10);
    setTurbo(session(), TurboSource::menu, false);
    EXPECT_FALSE(turboActive(session()));
    EXPECT_EQ(m->cpu.tStatesPerTick.load(), m->cpuClockKhz.load() * 10);
}

TEST_F(WindowFeaturesTest, F11HeldIsTurboAndNeverReachesTheMachine) {
    m->maxClockCount.store(500000);
    // The last argument marks an event as auto-repeat. A held key can send releases as well as
    // presses of that kind, and taking one for a real release would make turbo flicker while the
    // key is down.
    auto key = [&](QEvent::Type type, Qt::KeyboardModifiers modifiers, bool repeat = false) {
        QKeyEvent e(type, Qt::Key_F11, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&window(), &e);
    };
    key(QEvent::KeyPress, Qt::NoModifier);
    EXPECT_TRUE(turboActive(session()));
    key(QEvent::KeyRelease, Qt::NoModifier, true);  // auto-repeat's release: still held
    EXPECT_TRUE(turboActive(session()));
    key(QEvent::KeyRelease, Qt::NoModifier);
    EXPECT_FALSE(turboActive(session()));
    // The plain key must leave no command behind, neither on its press nor on its releases. This
    // is checked before Alt+F11, which does post one.
    EXPECT_TRUE(postedCommands().empty());

    key(QEvent::KeyPress, Qt::AltModifier);  // Alt+F11 stays the Color / Green command
    EXPECT_FALSE(turboActive(session()));
    EXPECT_EQ(postedCommands(), std::vector<int>{commandColourDisplay});
    key(QEvent::KeyRelease, Qt::AltModifier);

    // Turbo is switched on again without a release, so that losing the focus is the only thing
    // left that can end it. Otherwise it would stay on after the key was let go in another window.
    key(QEvent::KeyPress, Qt::NoModifier);
    QEvent away(QEvent::WindowDeactivate);  // the release would go to another window
    QCoreApplication::sendEvent(&window(), &away);
    EXPECT_FALSE(turboActive(session()));
}

TEST_F(WindowFeaturesTest, ScreenshotWritesThePngOfTheFrame) {
    std::vector<uint8_t> pixels(640 * 400, 0);
    for (int x = 0; x < 640; ++x) pixels[static_cast<size_t>(10 * 640 + x)] = 1;  // line 10 in colour 1
    std::array<uint32_t, 256> colours{};
    colours[1] = 0x00FF8000;
    host->showFrame(pixels.data(), colours.data());
    {
        QSettings store(path("shots.ini"), QSettings::IniFormat);
        // Nothing in this test creates the pictures folder, so taking the first screenshot has to
        // make it.
        store.setValue("screenshots/folder", path("pictures"));
        store.sync();
        features().restore(store, false);
    }
    // The scale is set after restore, which may set the view scale itself.
    window().setViewScale(2);
    // A scale of 0 takes the scale of the view, 2 here, while 1 asks for the plain frame whatever
    // the view shows. The suffix keeps the two files apart even when both are taken within the
    // same second.
    const QString scaled = features().takeScreenshot(0);
    const QString single = features().takeScreenshot(1);
    ASSERT_FALSE(scaled.isEmpty());
    ASSERT_FALSE(single.isEmpty());
    EXPECT_TRUE(scaled.endsWith("-2x.png")) << scaled.toStdString();
    EXPECT_TRUE(QFileInfo(single).fileName().startsWith("vexotrun-"));
    const QImage big(scaled), small(single);
    EXPECT_EQ(big.size(), QSize(1280, 800));
    EXPECT_EQ(small.size(), QSize(640, 400));
    // The mask removes the alpha byte, which the frame's colours leave at 0 but a loaded image
    // reports as opaque.
    EXPECT_EQ(small.pixel(5, 10) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(small.pixel(5, 11) & 0xFFFFFF, 0u);
    EXPECT_EQ(big.pixel(9, 21) & 0xFFFFFF, 0xFF8000u);
    EXPECT_TRUE(features().statusBar().currentMessage().contains(QFileInfo(single).fileName()));
}

// The time is passed in, so the name can be checked exactly. Its parts run from year to second
// with fixed widths, which makes names sort by time; scale 1 adds no suffix.
TEST(ScreenshotNames, CarryTheTimeAndScale) {
    const QDateTime at(QDate(2026, 12, 15), QTime(15, 45, 12));
    EXPECT_EQ(screenshotName(at, 1), "vexotrun-20261215-154512.png");
    EXPECT_EQ(screenshotName(at, 3), "vexotrun-20261215-154512-3x.png");
}

}  // namespace
}  // namespace vexo::test
