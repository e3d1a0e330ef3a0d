// Files dragged over the window: the picture says what a drop would do and
// only loadable files are accepted; several disk images fill drives 1 to 4.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "../support/disk_helpers.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "qt_fixture.h"
#include "session/drop_plan.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

// Pins planDrop's choice. When the first path is a disk image and more disk images follow, load
// stays empty and disks takes up to four of them in dropped order. In every other row the first
// path becomes load, whatever its kind, and the rest are ignored. So readme.txt ahead of two
// images leaves both images out, and dropIsUseful is then false.
TEST(DropPlan, FirstFileLoadsUnlessSeveralDisksFillTheDrives) {
    struct Case {
        std::vector<std::string> paths;
        std::string load;
        std::vector<std::string> disks;
        std::vector<std::string> ignored;
        bool useful;
    };
    // Disk extensions match in either case here: 2.2D and 3.D20 count as disks beside 1.d88. A
    // path that cannot be loaded still lands in load; only the last column tells it apart.
    const Case cases[] = {
        {{}, "", {}, {}, false},
        {{"/a/game.mzt", "/a/b.d88"}, "/a/game.mzt", {}, {"/a/b.d88"}, true},
        {{"/a/one.d88"}, "/a/one.d88", {}, {}, true},
        {{"/a/one.d88", "/a/notes.txt"}, "/a/one.d88", {}, {"/a/notes.txt"}, true},
        {{"/a/1.d88", "/a/2.2D", "/a/x.txt", "/a/3.D20"}, "", {"/a/1.d88", "/a/2.2D", "/a/3.D20"}, {"/a/x.txt"}, true},
        {{"/a/1.d88", "/a/2.d88", "/a/3.d88", "/a/4.d88", "/a/5.d88"},
         "",
         {"/a/1.d88", "/a/2.d88", "/a/3.d88", "/a/4.d88"},
         {"/a/5.d88"},
         true},
        {{"/a/readme.txt", "/a/1.d88", "/a/2.d88"}, "/a/readme.txt", {}, {"/a/1.d88", "/a/2.d88"}, false},
        {{"/a/GAME.Mzt"}, "/a/GAME.Mzt", {}, {}, false},  // the loader knows exact cases only
    };
    for (const Case& c : cases) {
        const DropPlan plan = planDrop(c.paths);
        // Calling front() on an empty vector is undefined, so the row without paths gets a label
        // of its own.
        const std::string first = c.paths.empty() ? "(none)" : c.paths.front();
        EXPECT_EQ(plan.load, c.load) << first;
        EXPECT_EQ(plan.disks, c.disks) << first;
        EXPECT_EQ(plan.ignored, c.ignored) << first;
        EXPECT_EQ(dropIsUseful(plan), c.useful) << first;
    }
}

// Writes real disk images into a scratch folder and sends hand-built drag events straight to the
// window, so no desktop drag is needed.
class QtDrop : public QtFixture {
protected:
    fs::path dir;

    void SetUp() override {
        QtFixture::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::path(::testing::TempDir()) / ("qt-drop-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Ejecting comes before the folder is deleted, so no drive still holds an image from it.
        // Both drive calls need the machine, so the base TearDown runs last.
        for (int d = 0; d < 4; ++d) ejectDisk(*m, d);
        resetDrives(*m);
        fs::remove_all(dir);
        QtFixture::TearDown();
    }

    // A master disk whose program is one HALT.
    std::string diskFile(const std::string& name) {
        const std::vector<uint8_t> bytes = masterDisk({0x76}).d88();
        const fs::path path = dir / name;
        // The unnamed stream closes at the end of this statement, so the image is completely
        // written before its path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // The caller owns the result, because Qt's drag and drop events only point at their mime data.
    // Each caller puts it in a unique_ptr declared before the event, so it outlives the event.
    static QMimeData* urlsOf(const std::vector<std::string>& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
        data->setUrls(urls);
        return data;
    }

    // A drag entering the window with these files: whether a drop would be taken.
    bool dragEnters(const std::vector<std::string>& paths) {
        std::unique_ptr<QMimeData> data(urlsOf(paths));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the window has handled the event, so the answer can be read from
        // the event itself.
        QCoreApplication::sendEvent(&window(), &enter);
        // Both halves are needed: a refused drag is also accepted, but with IgnoreAction, so
        // isAccepted() alone would be true for notes.txt.
        return enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
    }
};

TEST_F(QtDrop, DraggingShowsWhatADropDoesAndRefusesOtherFiles) {
    const std::string a = diskFile("a.d88"), b = diskFile("b.d88");
    EXPECT_TRUE(dragEnters({a, b}));
    EXPECT_EQ(window().frameView().dropHint(), "Drop to insert: a.d88, b.d88");
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window(), &leave);
    EXPECT_EQ(window().frameView().dropHint(), "");

    EXPECT_TRUE(dragEnters({a}));
    EXPECT_EQ(window().frameView().dropHint(), "Drop to load: a.d88");
    // No leave event comes in between: a new drag replaces the hint of the one before. notes.txt
    // is never written to the folder, so it is refused without existing.
    EXPECT_FALSE(dragEnters({(dir / "notes.txt").string()}));
    EXPECT_EQ(window().frameView().dropHint(), "Not a file Vexo-Trun loads: notes.txt");
}

// A refused drag's hint goes when the drag leaves the window or is let go
// over it, instead of staying on the picture for good.
TEST_F(QtDrop, ARefusedDragsHintGoesWhenTheDragLeavesOrEnds) {
    const std::string notes = (dir / "notes.txt").string();
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "let go over the window" : "left the window");
        std::unique_ptr<QMimeData> data(urlsOf({notes}));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &enter);
        // Taken in with no action: Qt sends the window the drag's leave or end.
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
        // Without this check the final comparison with an empty hint would also pass if no hint
        // had ever been shown.
        ASSERT_EQ(window().frameView().dropHint(), "Not a file Vexo-Trun loads: notes.txt");
        if (dropped) {
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window(), &drop);
            EXPECT_FALSE(drop.isAccepted()) << "nothing is loaded";
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&window(), &leave);
        }
        EXPECT_EQ(window().frameView().dropHint(), "");
    }
}

TEST_F(QtDrop, SeveralDiskImagesFillDrivesOneToFourInOrder) {
    // Kept apart from the dropped list, so that disks[d] is the path expected in drive index d,
    // where index 0 is drive 1.
    const std::vector<std::string> disks = {diskFile("1.d88"), diskFile("2.d88"), diskFile("3.d88")};
    std::vector<std::string> dropped = disks;
    dropped.push_back((dir / "notes.txt").string());
    ASSERT_TRUE(dragEnters(dropped));  // a drop follows an accepted drag
    std::unique_ptr<QMimeData> data(urlsOf(dropped));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window(), &drop);
    for (int d = 0; d < 3; ++d) {
        EXPECT_TRUE(driveHasImage(*m, d)) << d;
        EXPECT_EQ(driveImagePath(*m, d), disks[d]) << d;
    }
    // The fourth dropped path, notes.txt, must not take up the drive left over.
    EXPECT_FALSE(driveHasImage(*m, 3));
    EXPECT_EQ(m->mainRam[0], 0x76);  // booted from drive 1
    EXPECT_EQ(window().frameView().dropHint(), "");
}

}  // namespace
}  // namespace vexo::test
