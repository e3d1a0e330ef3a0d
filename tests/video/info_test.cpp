// The information page: its rows and formats, and its overlay in the frame.
#include <cstring>
#include <functional>
#include <memory>

#include "machine/machine_context.h"
#include "system/machine_setup.h"
#include "video/info_screen.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

// The strings are compared whole, trailing blanks included, so the space after the threshold and
// the padding after "None." are part of the format. Rows 3, 8, 10, 12 and 20 are not in the table;
// row 8 is covered by the tape cases of the next test.
TEST_F(VideoFixture, PageRowsAtStart) {
    // 400000 is shown as 40 MHz. The count has to be set before the page is composed, because the
    // text is a snapshot of the state at that moment.
    m.maxClockCount = 400000;
    composeInfoText(m);
    const std::pair<int, std::string> rows[] = {
        {0, "                 *****  Vexo-Trun System Infomation  *****    [MZ-2000/2200]"},
        {1, ""},
        {2, "        Now Z80 Clock : 4 MHz        MAX Z80 Clock : 40 MHz"},
        {4, "        Cassette tape :"},
        {5, "                 Pitch : 60        Threshold : 138 "},
        {6, "                 Cassette tape Set None.      "},
        {7, "                 Play File : []"},
        {9, "        Font Select : [Vexo-Trun 200 Line Font]"},
        {11, std::string(33, ' ')},
        {13, "        Vexo-Trun Graphics & Text Infomation"},
        {14, "             Display Mode : Green Display Mode"},
        {15, "             Internal Green Display Graphics Out ON"},
        {16, "                                    Text Out ON"},
        {17, "             Optional Color Display Attributes is TEXT Front"},
        {18, "                                    TEXT Front Color [7]  BACK Color [0]"},
        {19, "        SOUND Mode [MUSIC Mode]"},
        {21, "        I/O Ports:"},
        {22, "           0xE0   0xE1  0xE2  0xE8  0xF4  0xF5  0xF6  0xF7"},
        {23, "            F7     CE    58    D3    00    07    00    00"},
    };
    for (const auto& [row, text] : rows) EXPECT_EQ(infoRow(m, row), text) << "row " << row;
    // Row 24 is checked by shape alone, 75 characters with the first visible one at column 20, so
    // its wording can change without failing here.
    EXPECT_EQ(infoRow(m, 24).size(), 75u);
    EXPECT_EQ(infoRow(m, 24).find_first_not_of(' '), 20u);
}

TEST_F(VideoFixture, PageRowsFollowTheState) {
    struct Case {
        // Runs on a new machine before the page is composed. The lambdas capture nothing; their
        // parameter hides the fixture's own m.
        std::function<void(MachineContext&)> set;
        int row;
        std::string text;
    };
    // In the first case 4999 kHz gives 4 MHz: the value is cut to whole MHz, not rounded.
    const Case cases[] = {
        {[](MachineContext& m) { m.cpuClockKhz = 4999; }, 2,
         "        Now Z80 Clock : 4 MHz        MAX Z80 Clock : 0 MHz"},
        {[](MachineContext& m) { m.machineMode = 1; }, 0,
         "                 *****  Vexo-Trun System Infomation  *****    [MZ-80B]"},
        {[](MachineContext& m) { m.tapeBoost = 1; }, 6,
         "                 Cassette tape Set None.     <<<NOW BOOST LOAD!!>>>"},
        {[](MachineContext& m) { m.tapeSet = 1; }, 6, "                 Cassette tape Set On.      "},
        {[](MachineContext& m) {
             // Position and length are held in tenths of a second, so 123 and 456 print as 12.3
             // and 45.6.
             m.tapeSet = 1;
             std::strcpy(m.tapeName, "GAME.wav");
             m.tapePositionTenths = 123;
             m.tapeLengthTenths = 456;
         },
         8, "                 Tape : [GAME.wav]  Position : 12.3 s of 45.6 s"},
        {[](MachineContext& m) {
             // With no name or length set, row 8 takes the short form, and 5 tenths keep their
             // leading zero as 0.5. The next case does not set a tape either, and the row is then
             // blank although a position is stored.
             m.tapeSet = 1;
             m.tapePositionTenths = 5;
         },
         8, "                 Tape Position : 0.5 s"},
        {[](MachineContext& m) { m.tapePositionTenths = 5; }, 8, ""},
        {[](MachineContext& m) { m.font400 = 1; }, 9, "        Font Select : [Vexo-Trun 400 Line Font]"},
        {[](MachineContext& m) { m.paused = 1; }, 11, "                                *****  P A U S E  *****"},
        {[](MachineContext& m) { m.colourMonitor = 1; }, 14, "             Display Mode : Color Display Mode"},
        {[](MachineContext& m) { m.graphicsOut = 0; }, 15, "             Internal Green Display Graphics Out OFF"},
        {[](MachineContext& m) { m.textOut = 0; }, 16, "                                    Text Out OFF"},
        {[](MachineContext& m) { m.graphicsFront = 1; }, 17,
         "             Optional Color Display Attributes is GRAPHICS Front"},
        {[](MachineContext& m) { m.soundMode = 0; }, 19, "        SOUND Mode [Silent Mode]"},
        {[](MachineContext& m) { m.soundMode = 2; }, 19, "        SOUND Mode [PWM Mode]"},
        {[](MachineContext& m) { m.ioLatches->latchF6 = 0x0A; }, 23,
         "            F7     CE    58    D3    00    07    0A    00"},
    };
    for (const Case& c : cases) {
        // A new machine for each case keeps one setter's change from leaking into the next row
        // that is compared.
        const std::unique_ptr<MachineContext> fresh = makeMachine(host, 4000);
        c.set(*fresh);
        composeInfoText(*fresh);
        EXPECT_EQ(infoRow(*fresh, c.row), c.text);
    }
}

// Row 7 has 30 characters up to and including the opening bracket. Of the 200 letters 50 fit
// behind it, 80 fill row 8 and the last 70 spill into row 9.
TEST_F(VideoFixture, LongFilePathRunsIntoTheFollowingRows) {
    std::string path(200, 'p');
    // The extra byte copies the terminator, which ends the path after 200 letters.
    std::memcpy(m.currentFile, path.c_str(), path.size() + 1);
    composeInfoText(m);
    const std::string row7 = infoRow(m, 7);
    EXPECT_EQ(row7.size(), 80u);
    EXPECT_EQ(infoRow(m, 8), std::string(80, 'p'));
    // Row 9 is written after row 7 and overwrites the run-on part.
    EXPECT_EQ(infoRow(m, 9), "        Font Select : [Vexo-Trun 200 Line Font]");
    // A path filling all 256 bytes without a terminator is cut, never overrun.
    std::memset(m.currentFile, 'q', currentFileSize);
    // Without a terminator the letters take 50 columns of row 7 and 80 each of rows 8 and 9. That
    // makes 210, so the rest of the buffer reaches row 10.
    composeInfoText(m);
    EXPECT_EQ(infoRow(m, 10).substr(0, 10), std::string(10, 'q'));
}

TEST_F(VideoFixture, OverlayUsesThe80ColumnGridInBit4) {
    // Bit 7 is the leftmost dot of a glyph row, so 0x80 lights just the first pixel column of the
    // cell.
    setGlyph('*', {0x80});
    m.ioLatches->latchE8 = 0x00;  // the emulated text is in 40 columns
    renderInfoOverlay(m, 1);
    // Row 0 has '*' at column 17: x 136, lines 0 and 1 (200-line font).
    EXPECT_EQ(pixel(136, 0), 0x10);
    EXPECT_EQ(pixel(136, 1), 0x10);
    // In 40 columns a dot is two pixels wide. A dark neighbour therefore shows that the overlay
    // did not follow latchE8.
    EXPECT_EQ(pixel(137, 0), 0x00);
    selectGlyphPainters(m, 1);
    renderInfoOverlay(m, 1);
    EXPECT_EQ(pixel(136, 1), 0x00);  // 400-line font: one frame line per glyph row
}

TEST_F(VideoFixture, ErasingLeavesNoOverlayDotsEvenWithADottedCode0) {
    // Code 0 gets dots here because erasing by painting code 0 into the cells would leave them
    // behind as overlay pixels.
    setGlyph(0, {0xFF, 0xFF});
    // A text dot inside the first overlay cell, placed to show that drawing and erasing the page
    // leave bit 3 alone.
    m.frameImage[5] = 0x08;
    renderInfoOverlay(m, 1);
    renderInfoOverlay(m, 0);
    // ASSERT ends the test at the first bad pixel; EXPECT could report one failure for each pixel
    // of the frame.
    for (int i = 0; i < frameSize; ++i) ASSERT_EQ(m.frameImage[i] & 0x10, 0) << i;
    EXPECT_EQ(pixel(5, 0), 0x08);  // other bits untouched
}

}  // namespace
}  // namespace vexo::test
