// The resizable view: where the picture goes for a table of window sizes,
// aspects and scaling modes; the scales the screen holds; leaving full screen
// restores the window's place and size.
#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include "hosts/qt/view_geometry.h"
#include "hosts/qt/view_settings.h"
#include "qt_fixture.h"

namespace vexo::test {
namespace {

TEST(ViewGeometry, PictureRectForWindowSizesAspectsAndScaling) {
    struct Case {
        QSize area;
        ViewAspect aspect;
        bool integer;
        QRect expected;
    };
    constexpr auto sq = ViewAspect::squarePixels;
    constexpr auto tv = ViewAspect::fourByThree;
    const Case cases[] = {
        // Exact whole scales fill the area.
        {{640, 400}, sq, true, {0, 0, 640, 400}},
        {{1280, 800}, sq, false, {0, 0, 1280, 800}},
        {{1920, 1440}, tv, true, {0, 0, 1920, 1440}},
        // Whole scales in a larger area: the largest that fits, centred on black.
        {{1300, 1000}, sq, true, {10, 100, 1280, 800}},
        {{1919, 1199}, sq, true, {319, 199, 1280, 800}},
        {{1400, 1000}, tv, true, {60, 20, 1280, 960}},
        // Smooth: the largest rectangle of the aspect; bars at the sides or top and bottom.
        {{1300, 1000}, sq, false, {0, 93, 1300, 813}},
        {{2000, 800}, sq, false, {360, 0, 1280, 800}},
        {{1000, 1000}, tv, false, {0, 125, 1000, 750}},
        {{1920, 1080}, tv, false, {240, 0, 1440, 1080}},
        {{1920, 1080}, sq, true, {320, 140, 1280, 800}},
        {{1920, 1080}, sq, false, {96, 0, 1728, 1080}},
        // Smaller than 1x: scaled down to fit even with whole scales asked for.
        {{320, 400}, sq, true, {0, 100, 320, 200}},
        {{640, 399}, sq, true, {1, 0, 638, 399}},
        {{400, 300}, tv, true, {0, 0, 400, 300}},
        // Degenerate areas draw nothing and never divide by zero.
        {{0, 400}, sq, true, {}},
        {{640, 0}, tv, false, {}},
        {{-5, -5}, sq, false, {}},
        {{1, 1}, sq, false, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const QRect r = pictureRect(c.area, c.aspect, c.integer);
        EXPECT_EQ(r, c.expected) << c.area.width() << "x" << c.area.height() << " aspect " << static_cast<int>(c.aspect)
                                 << " integer " << c.integer;
        if (!r.isEmpty()) {  // always inside the area
            EXPECT_TRUE(QRect(QPoint(0, 0), c.area).contains(r)) << c.area.width() << "x" << c.area.height();
        }
    }
}

TEST(ViewGeometry, LargestScaleThatFitsTheScreen) {
    struct Case {
        QSize available, chrome;
        ViewAspect aspect;
        int expected;
    };
    const Case cases[] = {
        {{1920, 1200}, {0, 0}, ViewAspect::squarePixels, 3},
        {{1920, 1200}, {0, 30}, ViewAspect::squarePixels, 2},  // the menu bar makes 3x too tall
        {{1920, 1080}, {10, 60}, ViewAspect::squarePixels, 2},
        {{1920, 1080}, {10, 60}, ViewAspect::fourByThree, 2},
        {{1400, 1000}, {10, 60}, ViewAspect::squarePixels, 2},
        {{1400, 1000}, {10, 60}, ViewAspect::fourByThree, 1},  // 960 + 60 > 1000
        {{2560, 1600}, {10, 60}, ViewAspect::fourByThree, 3},
        {{800, 600}, {0, 30}, ViewAspect::squarePixels, 1},
        {{300, 200}, {0, 30}, ViewAspect::squarePixels, 1},  // nothing fits: 1x, scaled down in the window
    };
    for (const Case& c : cases)
        EXPECT_EQ(largestFittingScale(c.available, c.chrome, c.aspect), c.expected)
            << c.available.width() << "x" << c.available.height() << " aspect " << static_cast<int>(c.aspect);
}

using QtView = QtFixture;

TEST_F(QtView, ScalesTheScreenHoldsAreOfferedAndSizeTheClientArea) {
    EXPECT_EQ(window().viewScale(), 1);
    EXPECT_EQ(window().frameView().size(), QSize(640, 400));
    QMenu* view = window().popups()[10];
    const QList<QAction*> items = view->actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_TRUE(items[0]->isChecked());
    Q_EMIT view->aboutToShow();
    const int fits = window().largestScaleOnScreen();
    const QSize screen = window().screen()->availableGeometry().size();
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(items[s - 1]->isEnabled(), s <= fits) << s;
        // A scale that is offered gives a window the screen holds.
        items[s - 1]->trigger();
        const int shown = std::min(s, fits);
        EXPECT_EQ(window().viewScale(), shown) << s;
        EXPECT_EQ(window().frameView().size(), QSize(640 * shown, 400 * shown)) << s;
        EXPECT_TRUE(items[shown - 1]->isChecked()) << s;
        EXPECT_LE(window().height(), screen.height()) << s;
    }
    // 4:3 makes the 1x window 640 x 480; the picture then fills it.
    window().setViewScale(1);
    window().setViewAspect(ViewAspect::fourByThree);
    EXPECT_EQ(window().frameView().size(), QSize(640, 480));
    EXPECT_EQ(window().frameView().pictureArea(), QRect(0, 0, 640, 480));
    window().setViewAspect(ViewAspect::squarePixels);
    EXPECT_EQ(window().frameView().size(), QSize(640, 400));
}

TEST_F(QtView, ResizedWindowKeepsThePictureAspectOnBlack) {
    window().show();
    QCoreApplication::processEvents();
    ASSERT_EQ(window().frameView().size(), QSize(640, 400));  // the status bar takes no room from the picture
    window().resize(window().size() + QSize(300, 100));
    QCoreApplication::processEvents();
    const QSize area = window().frameView().size();
    ASSERT_EQ(area, QSize(940, 500));
    window().setIntegerScaling(true);
    EXPECT_EQ(window().frameView().pictureArea(), QRect(150, 50, 640, 400));
    window().setIntegerScaling(false);
    EXPECT_EQ(window().frameView().pictureArea(), QRect(70, 0, 800, 500));
    // The border is painted black, the picture shows the frame.
    std::vector<uint8_t> pixels(640 * 400, 1);
    std::array<uint32_t, 256> colours{};
    colours[1] = 0xFFFFFF;
    window().frameView().setFrame(pixels.data(), colours.data());
    QCoreApplication::processEvents();
    const QImage shot = window().frameView().grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 250), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(470, 250), QColor(Qt::white));
    window().hide();
}

TEST_F(QtView, LeavingFullScreenRestoresPlaceAndSize) {
    window().show();
    window().setGeometry(QRect(QPoint(120, 90), window().size() + QSize(40, 20)));
    QCoreApplication::processEvents();
    const QRect before = window().geometry();
    window().setFullScreenMode(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window().isFullScreen());
    EXPECT_EQ(window().geometry(), window().screen()->geometry());
    window().setFullScreenMode(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window().isFullScreen());
    EXPECT_EQ(window().geometry(), before);
    window().hide();
}

TEST_F(QtView, AspectAndScalingChosenInTheMenuAreRemembered) {
    QStandardPaths::setTestModeEnabled(true);  // a test folder, not the user's settings
    QSettings().remove("view");
    QAction* fourByThree = nullptr;
    QAction* integer = nullptr;
    for (QAction* a : window().popups()[10]->actions()) {
        if (a->text() == "4:3") fourByThree = a;
        if (a->text() == "Integer Scaling") integer = a;
    }
    ASSERT_TRUE(fourByThree != nullptr && integer != nullptr);
    EXPECT_TRUE(integer->isChecked());
    fourByThree->trigger();
    integer->trigger();
    EXPECT_FALSE(window().frameView().integerScaling());

    MainWindow next(session());  // the next run's window
    EXPECT_EQ(next.frameView().aspect(), ViewAspect::squarePixels);
    restoreViewChoices(next);
    EXPECT_EQ(next.frameView().aspect(), ViewAspect::fourByThree);
    EXPECT_FALSE(next.frameView().integerScaling());
    EXPECT_EQ(next.frameView().size(), QSize(640, 480));

    QSettings().setValue("view/aspect", 17);  // unreadable: the default stays
    QSettings().setValue("view/integerScaling", "perhaps");
    MainWindow third(session());
    restoreViewChoices(third);
    EXPECT_EQ(third.frameView().aspect(), ViewAspect::squarePixels);
    EXPECT_TRUE(third.frameView().integerScaling()) << "the default, on";
    QSettings().remove("view");
    QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
}  // namespace vexo::test
