// Text layer: glyph painters of both fonts and views, cell positions, dirty region.
#include <set>
#include <utility>

#include "machine/machine_context.h"
#include "video/frame_render.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels textPixels(const MachineContext& m) {
    Pixels out;
    for (int i = 0; i < frameSize; ++i)
        if (m.frameImage[i] & 0x08) out.insert({i % frameWidth, i / frameWidth});
    return out;
}

struct GlyphCase {
    const char* name;
    int columns;
    int font400;
    int view;
    // The first two rows of the glyph, with bit 7 as the leftmost dot. Two rows are enough to tell
    // doubled, single and merged lines apart.
    uint8_t row0, row1;
    Pixels lit;  // relative to the cell origin
};

class GlyphPainterTest : public VideoFixture, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(GlyphPainterTest, DrawsTheDotsOfTheCell) {
    const GlyphCase& c = GetParam();
    selectGlyphPainters(m, c.font400);
    setGlyph(0x41, {c.row0, c.row1});
    // Bit 5 of the latch selects 80 columns; with it clear the text is in 40.
    m.ioLatches->latchE8 = c.columns == 80 ? 0x20 : 0x00;
    m.physicalView = static_cast<uint8_t>(c.view);
    // Row 1, column 2 of the text screen.
    const uint16_t position = static_cast<uint16_t>(c.columns + 2);
    // The code is stored first because textWritten receives only the position and has to fetch the
    // character itself.
    m.textVram[position] = 0x41;
    textWritten(m, position);

    const int x0 = c.columns == 80 ? 16 : 32, y0 = 16;
    Pixels expected;
    for (auto [x, y] : c.lit) expected.insert({x0 + x, y0 + y});
    EXPECT_EQ(textPixels(m), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, GlyphPainterTest,
    ::testing::Values(GlyphCase{"c80_font200_normal", 80, 0, 0, 0x80, 0x01, {{0, 0}, {0, 1}, {7, 2}, {7, 3}}},
                      GlyphCase{"c80_font200_physical", 80, 0, 1, 0x80, 0x01, {{0, 0}, {7, 2}}},
                      GlyphCase{"c80_font400_normal", 80, 1, 0, 0x80, 0x01, {{0, 0}, {7, 1}}},
                      GlyphCase{"c80_font400_physical", 80, 1, 1, 0x80, 0x01, {{0, 0}, {7, 0}}},  // rows 0 and 1 merged
                      GlyphCase{"c40_font200_normal", 40, 0, 0, 0x80, 0x00, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
                      GlyphCase{"c40_font200_physical", 40, 0, 1, 0x80, 0x00, {{0, 0}, {1, 0}}},
                      GlyphCase{"c40_font400_normal", 40, 1, 0, 0x80, 0x01, {{0, 0}, {1, 0}, {14, 1}, {15, 1}}},
                      // A row with its leftmost dot set stands alone in the physical view.
                      GlyphCase{"c40_font400_physical_alone", 40, 1, 1, 0x80, 0x01, {{0, 0}, {1, 0}}},
                      GlyphCase{
                          "c40_font400_physical_merged", 40, 1, 1, 0x40, 0x01, {{2, 0}, {3, 0}, {14, 0}, {15, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoFixture, SingleCellGrowsTheDirtyRegionByOneCell) {
    struct Case {
        uint8_t latchE8;
        uint16_t position;
        uint32_t origin, maxX;
    };
    // Position 82 is row 1, column 2: 16 lines x 640 = 10240, plus x 16. The last two cases are at
    // the right edge, where the region must end at x 639 and not run into the next line.
    for (Case c : {Case{0x20, 82, 10240 + 16, 23}, Case{0x00, 42, 10240 + 32, 47}, Case{0x20, 79, 632, 639},
                   Case{0x00, 39, 624, 639}}) {
        m.video->dirtyRegion.clear();
        m.ioLatches->latchE8 = c.latchE8;
        textWritten(m, c.position);
        EXPECT_EQ(m.video->dirtyRegion.minOffset, c.origin) << c.position;
        // The far end lies 16 lines below the origin, one line past the cell itself.
        EXPECT_EQ(m.video->dirtyRegion.maxOffset, c.origin + 10240) << c.position;
        EXPECT_EQ(m.video->dirtyRegion.minX, c.origin % 640) << c.position;
        EXPECT_EQ(m.video->dirtyRegion.maxX, c.maxX) << c.position;
    }
}

// 25 rows hold 2000 cells in 80 columns and 1000 in 40, so the first position that is not painted
// depends on the mode. The write still raises a refresh request although the region stays empty.
TEST_F(VideoFixture, PositionsPastRow24AreStoredButNotPainted) {
    setGlyph(0x41, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (auto [latch, position] :
         {std::pair<uint8_t, uint16_t>{0x20, 2000}, {0x20, 2047}, {0x00, 1000}, {0x00, 2047}}) {
        m.ioLatches->latchE8 = latch;
        m.textVram[position] = 0x41;
        textWritten(m, position);
        EXPECT_EQ(textPixels(m), Pixels{}) << position;
        EXPECT_TRUE(m.video->dirtyRegion.empty()) << position;
        EXPECT_EQ(m.refreshRequest.load(), 1u);
    }
    // Offsets of the upper half of the text page are not the processor's.
    m.refreshRequest = 0;
    // 2048 is the first offset after the last accepted one, 2047, and it must not even ask for a
    // refresh.
    textWritten(m, 2048);
    EXPECT_EQ(m.refreshRequest.load(), 0u);
}

TEST_F(VideoFixture, RepaintingACellClearsDotsOfTheOldGlyphOnly) {
    setGlyph(0x41, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    setGlyph(0x42, {0x80});
    m.ioLatches->latchE8 = 0x20;
    // Graphics bits of planes 1 and 3 under the glyph; repainting the cell must leave them as they
    // are.
    m.frameImage[3] = 0x05;
    m.textVram[0] = 0x41;
    textWritten(m, 0);
    // The cell is lit completely: 8 columns by 16 lines is 128.
    EXPECT_EQ(textPixels(m).size(), 128u);
    m.textVram[0] = 0x42;
    textWritten(m, 0);
    EXPECT_EQ(textPixels(m), (Pixels{{0, 0}, {0, 1}}));
    EXPECT_EQ(pixel(3, 0), 0x05);
}

TEST_F(VideoFixture, GreenDisplayWithTextOffPaintsNothing) {
    setGlyph(0x41, {0xFF});
    m.ioLatches->latchE8 = 0x20;
    m.textVram[0] = 0x41;
    m.textOut = 0;
    textWritten(m, 0);
    EXPECT_EQ(textPixels(m), Pixels{});
    // The change is reported even though no dot was painted.
    EXPECT_EQ(m.frameChanged.load(), 1u);
    m.colourMonitor = 1;
    textWritten(m, 0);
    // The colour display ignores textOut. One full glyph row is 8 dots on 2 lines, so 16 pixels.
    EXPECT_EQ(textPixels(m).size(), 16u);
}

TEST_F(VideoFixture, WholeScreenRedrawPaintsEveryCellWithoutDirtyRegion) {
    setGlyph(0x41, {0x80});
    for (int i = 0; i < 2000; ++i) m.textVram[i] = 0x41;
    // A whole-screen call paints only when this request is pending, and it clears the request when
    // done.
    m.textDirty = 1;
    renderText80(m, wholeScreen, 0);
    // Each of the 2000 cells has one dot, drawn on two lines.
    EXPECT_EQ(textPixels(m).size(), 2000u * 2);
    EXPECT_TRUE(pixel(632, 384) & 0x08);
    EXPECT_TRUE(m.video->dirtyRegion.empty());
    EXPECT_EQ(m.textDirty.load(), 0u);

    // Without a request nothing is repainted.
    blackOutFrame(m);
    renderText40(m, wholeScreen, 0);
    EXPECT_EQ(textPixels(m), Pixels{});
}

TEST_F(VideoFixture, PendingWholeTextRedrawSurvivesASingleCellWrite) {
    writeBackgroundPort(m, 0xF4, 0x01);  // asks for a whole-text redraw
    ASSERT_EQ(m.textDirty.load(), 1u);
    m.ioLatches->latchE8 = 0x20;
    // If this single write cleared the request, the other cells would keep their old picture after
    // the port change.
    textWritten(m, 5);
    EXPECT_EQ(m.textDirty.load(), 1u);
    // A plain cell write leaves nothing pending.
    m.textDirty = 0;
    textWritten(m, 6);
    EXPECT_EQ(m.textDirty.load(), 0u);
}

}  // namespace
}  // namespace vexo::test
