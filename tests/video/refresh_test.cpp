// Full repaint, partial copies and the refresh loop.
#include "video/refresh.h"

#include "machine/machine_context.h"
#include "video/info_screen.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

TEST_F(VideoFixture, TextCellCopyIsFifteenBySeventeenAtTheCellOrigin) {
    // 80 columns: the box is 15 pixels wide and 17 lines high.
    m.ioLatches->latchE8 = 0x20;
    textWritten(m, 82);  // row 1, column 2
    // The copy also empties the region and clears frameChanged, so the same change is not copied
    // twice.
    blitDirtyWindow(m);
    ASSERT_EQ(host.rects.size(), 1u);
    EXPECT_EQ(host.rects[0], (Rect{16, 16, 16 + 15, 16 + 17}));
    EXPECT_TRUE(m.video->dirtyRegion.empty());
    EXPECT_EQ(m.frameChanged.load(), 0u);
}

TEST_F(VideoFixture, CopyRectanglesAreClippedToTheFrame) {
    struct Case {
        uint8_t latchE8;
        uint16_t position;
        Rect rect;
    };
    for (Case c : {Case{0x20, 1999, {632, 384, 640, 400}}, Case{0x00, 999, {624, 384, 640, 400}},
                   Case{0x00, 0, {0, 0, 23, 17}}}) {
        host.rects.clear();
        m.ioLatches->latchE8 = c.latchE8;
        textWritten(m, c.position);
        blitDirtyWindow(m);
        ASSERT_EQ(host.rects.size(), 1u);
        EXPECT_EQ(host.rects[0], c.rect) << c.position;
    }
}

TEST_F(VideoFixture, PlaneWritesCopyTheirBoundingBox) {
    // The planes must be shown first: a write to a hidden plane in this mode is stored without
    // growing the dirty region.
    writePlaneDisplayPort(m, 0xF6, 0x07);
    planeWritten2000(m, 1, 81, 0xFF);   // x 8-15, lines 2-3
    planeWritten2000(m, 2, 170, 0xFF);  // x 80-87, lines 4-5
    blitDirtyWindow(m);
    ASSERT_EQ(host.rects.size(), 1u);
    // Box: x from 8 to 87 plus 8, lines from 2 to the last line of the region + 1.
    EXPECT_EQ(host.rects[0], (Rect{8, 2, 95, 6}));
    blitDirtyWindow(m);  // empty region: nothing more
    EXPECT_EQ(host.rects.size(), 1u);
}

TEST_F(VideoFixture, RefreshPassServesTheRequests) {
    EXPECT_EQ(refreshPass(m), RefreshPass::idle);
    // With both requests raised the pass posts a repaint and copies nothing; it takes both flags
    // down, since the paint will show the whole frame.
    m.refreshRequest = 1;
    m.repaintRequest = 1;
    EXPECT_EQ(refreshPass(m), RefreshPass::repaintPosted);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(m.refreshRequest.load() + m.repaintRequest.load(), 0u);
    m.ioLatches->latchE8 = 0x20;
    // A cell write raises the refresh request alone, which leads to a partial copy instead of a
    // posted repaint.
    textWritten(m, 0);
    EXPECT_EQ(refreshPass(m), RefreshPass::copied);
    EXPECT_EQ(host.rects.size(), 1u);
    EXPECT_EQ(refreshPass(m), RefreshPass::idle);
}

TEST_F(VideoFixture, ARepaintRequestIsPostedOnceAndThePassThenIdles) {
    m.refreshRequest = 1;
    m.repaintRequest = 1;
    EXPECT_EQ(refreshPass(m), RefreshPass::repaintPosted);
    // No paint has been handled between the two passes, yet the second one finds nothing to do
    // because the first cleared the requests.
    EXPECT_EQ(refreshPass(m), RefreshPass::idle);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_TRUE(host.sleeps.empty()) << "a pass never sleeps";
}

TEST_F(VideoFixture, PaintRunsPendingRedrawsAndShowsTheFrame) {
    setGlyph(0x41, {0x80});
    m.textVram[0] = 0x41;
    m.graphicsPlane1[0] = 0x01;
    // Besides marking plane 1, a write to this port asks for a text redraw. That is why the code
    // put straight into textVram appears without a textWritten call.
    writePlaneDisplayPort(m, 0xF6, 0x01);
    m.ioLatches->latchE8 = 0x20;
    handlePaint(m);
    EXPECT_EQ(host.fullFrames, 1);
    EXPECT_EQ(pixel(0, 0), 0x08 | 0x01);
    EXPECT_EQ(m.textDirty.load() + m.plane1Dirty.load() + m.frameChanged.load(), 0u);
    EXPECT_EQ(host.lastColourTable[1], 0x01FD01u);  // green: plane 1 shown
}

TEST_F(VideoFixture, FocusMarksEveryPlane) {
    m.graphicsPlane3[0] = 0x01;  // hidden: drawn anyway, the colour table hides it
    // The test raises no dirty flag itself. The plane 3 dot can only reach the frame because
    // gaining focus marks the planes and then paints.
    handleFocusGained(m);
    EXPECT_EQ(pixel(0, 0), 0x04);
    EXPECT_EQ(host.fullFrames, 1);
}

TEST_F(VideoFixture, PauseShowsAndErasesTheOverlay) {
    setGlyph(0x2A, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // '*'
    m.paused = 1;
    handlePaint(m);
    EXPECT_EQ(m.overlayShown.load(), 1u);
    EXPECT_EQ(infoRow(m, 11), "                                *****  P A U S E  *****");
    // The first '*' of the pause line stands at column 32 of row 11, and overlay cells are 8
    // pixels wide and 16 lines high.
    EXPECT_TRUE(pixel(8 * 32, 16 * 11) & 0x10);
    EXPECT_EQ(host.lastColourTable[0], 0x414141u);  // dimmed behind the page

    m.paused = 0;
    handlePaint(m);
    EXPECT_EQ(m.overlayShown.load(), 0u);
    for (int i = 0; i < frameSize; ++i) ASSERT_EQ(m.frameImage[i] & 0x10, 0) << i;
    // Ending the pause has to restore the colour table as well as erase the dots, or the picture
    // would stay dimmed.
    EXPECT_EQ(host.lastColourTable[0], 0x020101u);
}

TEST_F(VideoFixture, InformationScreenStaysWhenPauseEnds) {
    m.paused = 1;
    // Pause and the information screen each ask for the overlay. When pause ends, the page is
    // composed again with a blank row 11 and stays up.
    m.infoScreen = 1;
    handlePaint(m);
    m.paused = 0;
    handlePaint(m);
    EXPECT_EQ(m.overlayShown.load(), 1u);
    EXPECT_EQ(infoRow(m, 11), std::string(33, ' '));
}

TEST_F(VideoFixture, TogglingPhysicalViewTwiceRestoresEverything) {
    setGlyph(0x41, {0x80});
    m.textVram[0] = 0x41;
    m.ioLatches->latchE8 = 0x20;
    m.graphicsPlane1[0] = 0x01;
    writePlaneDisplayPort(m, 0xF6, 0x01);
    handlePaint(m);
    ASSERT_EQ(pixel(0, 1), 0x09);

    // The toggle switches the view and posts a repaint; the frame is drawn again when the paint is
    // handled.
    togglePhysicalView(m);
    EXPECT_EQ(m.physicalView.load(), 1);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(m.repaintRequest.load() + m.refreshRequest.load(), 2u);
    handlePaint(m);
    EXPECT_EQ(pixel(0, 0), 0x09);
    // This line was lit in the normal view, and a redraw in the physical view does not touch odd
    // lines. The toggle therefore has to black out the frame, or the old dots would remain.
    EXPECT_EQ(pixel(0, 1), 0x00);  // the dark line between scan lines

    togglePhysicalView(m);
    EXPECT_EQ(m.physicalView.load(), 0);
    EXPECT_TRUE(host.menuChecks.empty());  // the mark is the session's, set from physicalView
    handlePaint(m);
    EXPECT_EQ(pixel(0, 0), 0x09);
    EXPECT_EQ(pixel(0, 1), 0x09);
    // The renderer follows the view too.
    planeWritten2000(m, 1, 1, 0x01);
    EXPECT_EQ(pixel(8, 1), 0x01);
}

// Between destroyFrame and createFrame the drawing and copying calls must return without touching
// pixels or the host's window.
TEST_F(VideoFixture, NothingIsDrawnWithoutAFrame) {
    destroyFrame(m);
    writePlaneDisplayPort(m, 0xF6, 0x07);
    planeWritten2000(m, 1, 0, 0xFF);
    textWritten(m, 0);
    handlePaint(m);
    blitDirtyWindow(m);
    EXPECT_EQ(host.fullFrames, 0);
    EXPECT_TRUE(host.rects.empty());
    // Gives the machine a frame again before the fixture is torn down.
    createFrame(m);
}

}  // namespace
}  // namespace vexo::test
