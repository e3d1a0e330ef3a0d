// Graphics planes: write-through rendering, hidden planes, whole-plane redraws.
#include <set>
#include <utility>

#include "machine/machine_context.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// Every frame pixel that has `bit` set.
Pixels pixelsWithBit(const MachineContext& m, uint8_t bit) {
    // The argument is used as a mask, so a value with several bits finds pixels that have at least
    // one of them. The one-dimensional index is split into x by the remainder and y by the
    // quotient of the frame width.
    Pixels out;
    for (int i = 0; i < frameSize; ++i)
        if (m.frameImage[i] & bit) out.insert({i % frameWidth, i / frameWidth});
    return out;
}

struct PlaneCase {
    // Has to be unique within the suite, because it becomes the suffix of the generated test's
    // name.
    const char* name;
    bool mz80b;
    // 0 is the normal view, which doubles every line, and 1 the physical view, which leaves the
    // odd frame lines dark.
    int view;
    int plane;
    uint16_t offset;
    uint8_t value;
    Pixels lit;
    // minOffset and maxOffset are inclusive frame offsets, minX and maxX inclusive columns. An
    // MZ-2000 byte at 1288 ends at 1288 + 640 + 7, the last pixel on its second line. The physical
    // cases expect the same span although that second line is not painted.
    DirtyRegion dirty;
};

class PlaneByteTest : public VideoFixture, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(PlaneByteTest, PaintsExactlyTheDotsOfTheByte) {
    const PlaneCase& c = GetParam();
    if (c.mz80b) {
        enter80b();
        selectRenderer80b(m, c.view, 1);
        // In this mode bits 1 and 2 of the port show planes 1 and 2, while the MZ-2000 port below
        // uses bits 0-2 for planes 1-3.
        writeDisplayControl80b(m, 0xF4, 0x06);  // planes 1 and 2 shown
    } else {
        selectRenderer2000(m, c.view, 1);
        writePlaneDisplayPort(m, 0xF6, 0x07);
    }
    // Selecting a renderer and writing the port raise flags of their own. They are cleared after
    // that setup, so the checks below see the plane write alone.
    m.plane1Dirty = m.plane2Dirty = m.plane3Dirty = 0;
    m.refreshRequest = m.frameChanged = 0;
    m.video->dirtyRegion.clear();

    if (c.mz80b)
        planeWritten80b(m, c.plane, c.offset, c.value);
    else
        planeWritten2000(m, c.plane, c.offset, c.value);

    EXPECT_EQ(pixelsWithBit(m, static_cast<uint8_t>(1 << (c.plane - 1))), c.lit);
    // The mask holds the bits of the other two planes, for example 5 for plane 2; a byte of one
    // plane must not leak into them.
    EXPECT_EQ(pixelsWithBit(m, static_cast<uint8_t>(7 & ~(1 << (c.plane - 1)))), Pixels{});
    EXPECT_EQ(m.video->dirtyRegion.minOffset, c.dirty.minOffset);
    EXPECT_EQ(m.video->dirtyRegion.maxOffset, c.dirty.maxOffset);
    EXPECT_EQ(m.video->dirtyRegion.minX, c.dirty.minX);
    EXPECT_EQ(m.video->dirtyRegion.maxX, c.dirty.maxX);
    EXPECT_EQ(m.refreshRequest.load(), 1u);
    EXPECT_EQ(m.frameChanged.load(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, PlaneByteTest,
    ::testing::Values(
        // Offset 81 is line 1, byte 1: x 8, frame lines 2 and 3; bit 0 is the leftmost dot.
        PlaneCase{"mz2000_normal", false, 0, 1, 81, 0x01, {{8, 2}, {8, 3}}, {1288, 1288 + 647, 8, 15}},
        PlaneCase{"mz2000_both_ends", false, 0, 3, 0, 0x81, {{0, 0}, {0, 1}, {7, 0}, {7, 1}}, {0, 647, 0, 7}},
        PlaneCase{"mz2000_physical", false, 1, 2, 80, 0x01, {{0, 2}}, {1280, 1280 + 647, 0, 7}},
        // The address is masked to the plane: 0x4051 is byte 81.
        PlaneCase{"mz2000_masked", false, 0, 1, 0x4051, 0x01, {{8, 2}, {8, 3}}, {1288, 1288 + 647, 8, 15}},
        PlaneCase{
            "mz2000_last_byte", false, 0, 2, 15999, 0x80, {{639, 398}, {639, 399}}, {255352, 255352 + 647, 632, 639}},
        // MZ-80B: each dot is 2 x 2 pixels; bit 7 is x 14 and 15.
        PlaneCase{"mz80b_normal", true, 0, 2, 0, 0x80, {{14, 0}, {15, 0}, {14, 1}, {15, 1}}, {0, 647, 0, 15}},
        PlaneCase{"mz80b_physical", true, 1, 1, 41, 0x01, {{16, 2}, {17, 2}}, {1296, 1296 + 647, 16, 31}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoFixture, PlaneByteKeepsOtherBitsAndClearsItsOwn) {
    writePlaneDisplayPort(m, 0xF6, 0x07);
    m.frameImage[0] = 0x08 | 0x04;  // text and plane 3
    // A leftover plane 1 dot that the byte below does not contain, to show that writing a byte
    // clears dots as well as setting them.
    m.frameImage[1] = 0x01;
    planeWritten2000(m, 1, 0, 0x01);
    EXPECT_EQ(pixel(0, 0), 0x08 | 0x04 | 0x01);
    planeWritten2000(m, 1, 0, 0x00);
    EXPECT_EQ(pixel(0, 0), 0x08 | 0x04);
    EXPECT_EQ(pixel(1, 0), 0x00);  // dot cleared: bit 1 of the byte was 0
}

TEST_F(VideoFixture, HiddenMz2000PlaneIsStoredOnlyUntilShown) {
    writePlaneDisplayPort(m, 0xF6, 0x01);  // plane 1 shown, plane 2 hidden
    m.plane1Dirty = m.plane2Dirty = m.plane3Dirty = 0;
    m.refreshRequest = m.repaintRequest = 0;
    // planeWritten2000 only draws. The byte must be in plane memory before the plane is shown,
    // because the later redraw reads it from there.
    m.graphicsPlane2[5] = 0xFF;  // the page handler stores first
    planeWritten2000(m, 2, 5, 0xFF);
    EXPECT_EQ(pixelsWithBit(m, 0x02), Pixels{});
    EXPECT_EQ(m.plane2Dirty.load(), 0u);
    EXPECT_EQ(m.refreshRequest.load(), 0u);
    EXPECT_TRUE(m.video->dirtyRegion.empty());

    // Showing the plane marks it dirty, and that mark makes the redraw catch up on bytes written
    // while it was hidden.
    writePlaneDisplayPort(m, 0xF6, 0x03);
    EXPECT_EQ(m.plane2Dirty.load(), 1u);
    EXPECT_EQ(m.plane1Dirty.load(), 1u);  // left shown: marked too
    EXPECT_EQ(m.plane3Dirty.load(), 0u);
    redrawGraphics2000(m);
    EXPECT_EQ(pixelsWithBit(m, 0x02).size(), 16u);  // 8 dots on 2 frame lines
    // Byte 5 covers x 40 to 47; the first and last dot are checked, one on each of its two lines.
    EXPECT_TRUE(pixel(40, 0) & 0x02);
    EXPECT_TRUE(pixel(47, 1) & 0x02);
}

TEST_F(VideoFixture, BytesBeyondTheDisplayedAreaAreNeverDrawn) {
    writePlaneDisplayPort(m, 0xF6, 0x07);
    m.plane1Dirty = 0;
    m.refreshRequest = 0;
    // The 200 displayed lines of 80 bytes end at offset 15999, while the plane runs on to 16383.
    // Offsets in that tail have no place in the frame.
    for (uint16_t offset : {16000, 16383}) planeWritten2000(m, 1, offset, 0xFF);
    EXPECT_EQ(pixelsWithBit(m, 0x01), Pixels{});
    EXPECT_EQ(m.plane1Dirty.load(), 0u);

    enter80b();
    writeDisplayControl80b(m, 0xF4, 0x02);
    m.plane1Dirty = 0;
    m.refreshRequest = 0;
    // 200 lines of 40 bytes make 8000, so this is the first offset past the MZ-80B picture.
    planeWritten80b(m, 1, 8000, 0xFF);
    EXPECT_EQ(pixelsWithBit(m, 0x01), Pixels{});
    // The MZ-80B hook marks the plane whatever the offset.
    EXPECT_EQ(m.plane1Dirty.load(), 1u);
    EXPECT_EQ(m.refreshRequest.load(), 1u);
}

TEST_F(VideoFixture, HiddenMz80bPlaneIsMarkedButNotDrawn) {
    enter80b();
    writeDisplayControl80b(m, 0xF4, 0x02);  // plane 1 only
    m.plane2Dirty = 0;
    planeWritten80b(m, 2, 0, 0xFF);
    EXPECT_EQ(pixelsWithBit(m, 0x02), Pixels{});
    // Unlike the MZ-2000 hook, this one leaves a mark for a plane that is not shown.
    EXPECT_EQ(m.plane2Dirty.load(), 1u);
}

TEST_F(VideoFixture, RedrawGraphics2000ComposesAllPlanesInBothViews) {
    m.graphicsPlane1[0] = 0x01;
    m.graphicsPlane2[0] = 0x03;
    m.graphicsPlane3[0] = 0x02;
    m.graphicsPlane3[15999] = 0x80;
    // Starts with the three plane bits lit, so the result 0x08 | 0x03 also proves that the stale
    // plane 3 bit was removed.
    m.frameImage[0] = 0x08 | 0x07;  // text bit kept, plane bits replaced
    // One marked plane is enough: the redraw composes the three planes together, and dots of
    // planes 1 and 2 appear too.
    m.plane3Dirty = 1;
    redrawGraphics2000(m);
    EXPECT_EQ(pixel(0, 0), 0x08 | 0x03);
    EXPECT_EQ(pixel(0, 1), 0x03);
    // Dot 1 is set in the bytes of planes 2 and 3, which gives 2 + 4 = 6.
    EXPECT_EQ(pixel(1, 1), 0x06);
    EXPECT_EQ(pixel(639, 399), 0x04);
    EXPECT_EQ(m.plane3Dirty.load(), 0u);
    EXPECT_EQ(m.frameChanged.load(), 1u);

    // The last argument clears the frame, which is why the text bit is gone from pixel (0, 0)
    // below. The flag must then be raised again, as the first redraw consumed it.
    selectRenderer2000(m, 1, 1);
    m.physicalView = 1;
    m.plane1Dirty = 1;
    redrawGraphics2000(m);
    EXPECT_EQ(pixel(0, 0), 0x03);
    EXPECT_EQ(pixel(0, 1), 0x00);  // odd lines untouched in the physical view
}

TEST_F(VideoFixture, RedrawGraphicsWaitsWhileGreenGraphicsAreOff) {
    m.graphicsPlane1[0] = 0xFF;
    m.plane1Dirty = 1;
    // On the green display this switch holds the redraw back. The dirty flag has to survive, or
    // the plane would be missing once graphics are switched on.
    m.graphicsOut = 0;
    redrawGraphics2000(m);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(m.plane1Dirty.load(), 1u);  // still pending
    m.colourMonitor = 1;                  // the colour display always shows graphics
    redrawGraphics2000(m);
    EXPECT_EQ(pixel(0, 0), 0x01);
    EXPECT_EQ(m.plane1Dirty.load(), 0u);
}

TEST_F(VideoFixture, RedrawGraphics80bAppliesShownMasksAndDoublesDots) {
    enter80b();
    writeDisplayControl80b(m, 0xF4, 0x02);  // plane 1 shown, plane 2 hidden
    m.graphicsPlane1[1] = 0x01;
    m.graphicsPlane2[1] = 0x01;
    // Plane 2 holds a dot at this place but is hidden, so its bit must be cleared here rather than
    // kept.
    m.frameImage[16] = 0x04 | 0x02;  // bit 2 is not the MZ-80B's: it stays
    redrawGraphics80b(m);
    EXPECT_EQ(pixel(16, 0), 0x04 | 0x01);
    EXPECT_EQ(pixel(17, 0), 0x01);
    EXPECT_EQ(pixel(16, 1), 0x01);
    EXPECT_EQ(pixel(17, 1), 0x01);
    EXPECT_EQ(pixel(18, 0), 0x00);
    EXPECT_EQ(m.plane1Dirty.load() | m.plane2Dirty.load() | m.plane3Dirty.load(), 0u);
}

TEST_F(VideoFixture, FrameMapsOfBothModes) {
    buildFrameMap2000(m);
    EXPECT_EQ(frameMapEntry(m, 81), 1288u);
    EXPECT_EQ(frameMapEntry(m, 15999), 255352u);
    buildFrameMap80b(m);
    EXPECT_EQ(frameMapEntry(m, 41), 1296u);
    EXPECT_EQ(frameMapEntry(m, 7999), 1280u * 199 + 16 * 39);
}

TEST_F(VideoFixture, SelectingARendererClearsTheFrameOnlyWhenAsked) {
    m.frameImage[1000] = 0x1F;
    // The third argument decides about clearing; with 0 the frame keeps its pixels, overlay bit
    // included, even though the view changes.
    selectRenderer2000(m, 1, 0);
    EXPECT_EQ(m.frameImage[1000], 0x1F);
    selectRenderer80b(m, 0, 1);
    EXPECT_EQ(m.frameImage[1000], 0x00);
}

TEST_F(VideoFixture, PageHandlersReachTheRenderersThroughTheHookTable) {
    writePlaneDisplayPort(m, 0xF6, 0x07);
    portOut(m.cpu, 0xE8, 0x80);  // bits 7, 6 = 1, 0: graphics memory at C000-FFFF
    portOut(m.cpu, 0xF7, 0x02);  // plane 2
    // The processor's write goes to plane 2 at the address less C000, is stored there and then
    // drawn through the hook, so both the memory and the frame are checked. The plane must already
    // be shown for the dot to appear.
    writeByte(m.cpu, 0xC000 + 81, 0x01);
    EXPECT_EQ(m.graphicsPlane2[81], 0x01);
    EXPECT_TRUE(pixel(8, 2) & 0x02);
}

}  // namespace
}  // namespace vexo::test
