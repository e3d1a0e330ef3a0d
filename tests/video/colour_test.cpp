// Colour tables: template, creation, green / reverse / colour display, dimming.
#include "machine/machine_context.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

using Rgb = std::array<uint8_t, 3>;  // blue, green, red
constexpr Rgb black{0x01, 0x01, 0x02}, dark{0x01, 0x01, 0x01}, green{0x01, 0xFD, 0x01};
constexpr Rgb white{0xFD, 0xFD, 0xFD}, blue{0xFD, 0x01, 0x01}, yellow{0x01, 0xFD, 0xFE};

TEST_F(VideoFixture, TemplateTables) {
    auto at = [](int t, int k) {
        const uint8_t* e = paletteTemplate.entries[t][k];
        return Rgb{e[0], e[1], e[2]};
    };
    EXPECT_EQ(at(0, 0), black);
    EXPECT_EQ(at(0, 9), green);
    EXPECT_EQ(at(1, 0), (Rgb{0x01, 0xFD, 0x02}));
    EXPECT_EQ(at(1, 8), dark);
    EXPECT_EQ(at(2, 6), yellow);
    EXPECT_EQ(at(2, 15), white);
    EXPECT_EQ(at(3, 8), white);
    EXPECT_EQ(at(3, 9), blue);
    EXPECT_EQ(paletteTemplate.entries[3][9][3], 0);
}

TEST_F(VideoFixture, CreatedColourTableHasOverlayAndSpareEntries) {
    const uint32_t* table = frameColourTable(m);
    EXPECT_EQ(table[16], 0xFDFDFDu);
    EXPECT_EQ(table[31], 0xFDFDFDu);
    EXPECT_EQ(table[32], 0xFFFFFFu);
    EXPECT_EQ(table[33], 0xFD9999u);
    EXPECT_EQ(table[47], 0xFD9999u);
    // Entries 48-255 repeat table t as it was at creation (the green table, black first).
    EXPECT_EQ(table[48], table[0]);
    EXPECT_EQ(table[255], table[15]);
}

TEST_F(VideoFixture, GreenDisplayShowsOnlyLatchedPlanes) {
    m.ioLatches->latchE0 = 0xF7;
    writePlaneDisplayPort(m, 0xF6, 0x01);
    updateColourTable(m);
    EXPECT_EQ(colourTableIndex(m), 0);
    EXPECT_EQ(entry(0), black);
    EXPECT_EQ(entry(1), green);
    EXPECT_EQ(entry(2), dark);
    EXPECT_EQ(entry(3), green);
    EXPECT_EQ(entry(8), green);
    EXPECT_EQ(entry(10), green);
}

TEST_F(VideoFixture, GreenDisplayReverse) {
    m.ioLatches->latchE0 = 0xE7;  // bit 4 = 0
    writePlaneDisplayPort(m, 0xF6, 0x01);
    updateColourTable(m);
    EXPECT_EQ(colourTableIndex(m), 1);
    EXPECT_EQ(entry(0), (Rgb{0x01, 0xFD, 0x02}));
    EXPECT_EQ(entry(8), dark);
    EXPECT_EQ(entry(1), (Rgb{0x01, 0x00, 0x01}));  // shown plane: black on green
    EXPECT_EQ(entry(2), (Rgb{0x01, 0xFF, 0x01}));  // hidden plane: as the background
}

TEST_F(VideoFixture, GreenDisplayBlanking) {
    struct Case {
        uint32_t graphicsOut, textOut;
        uint8_t latchE0;
        Rgb e0, e5, e8, e12;
    };
    for (Case c : {Case{0, 0, 0xF7, dark, dark, dark, dark}, Case{0, 0, 0xE7, dark, dark, dark, dark},
                   Case{0, 1, 0xF7, dark, dark, green, green}}) {
        writePlaneDisplayPort(m, 0xF6, 0x07);
        m.graphicsOut = c.graphicsOut;
        m.textOut = c.textOut;
        m.ioLatches->latchE0 = c.latchE0;
        updateColourTable(m);
        EXPECT_EQ(entry(0), c.e0);
        EXPECT_EQ(entry(5), c.e5);
        EXPECT_EQ(entry(8), c.e8);
        EXPECT_EQ(entry(12), c.e12);
    }
}

TEST_F(VideoFixture, GreenDisplayMz80bUsesTheDisplayControlLatch) {
    enter80b();
    m.ioLatches->latchE0 = 0x18;
    writeDisplayControl80b(m, 0xF4, 0x04);  // plane 2 shown
    updateColourTable(m);
    EXPECT_EQ(entry(1), dark);
    EXPECT_EQ(entry(2), green);
    EXPECT_EQ(entry(3), green);
    EXPECT_EQ(entry(4), dark);  // no plane 3 on the MZ-80B
}

TEST_F(VideoFixture, ColourDisplayBackgroundFollowsPriority) {
    selectColourDisplay(m);
    writeBackgroundPort(m, 0xF4, 9);
    writeTextColourPort(m, 0xF5, 0x06);
    updateColourTable(m);
    EXPECT_EQ(colourTableIndex(m), 2);
    EXPECT_EQ(entry(0), white);   // background table: 9 is white
    EXPECT_EQ(entry(8), yellow);  // text colour 6
    EXPECT_EQ(entry(15), yellow);
    writeTextColourPort(m, 0xF5, 0x0E);
    updateColourTable(m);
    EXPECT_EQ(colourTableIndex(m), 3);
    EXPECT_EQ(entry(0), blue);  // text-colour table: 9 is blue
    EXPECT_EQ(entry(8), yellow);
}

TEST_F(VideoFixture, ColourDisplayHiddenPlaneTakesTheBackgroundComponent) {
    selectColourDisplay(m);
    writePlaneDisplayPort(m, 0xF6, 0x06);  // plane 1 hidden
    updateColourTable(m);
    EXPECT_EQ(entry(1)[0], entry(0)[0]);
    EXPECT_EQ(entry(1), dark);                     // blue taken from the black background
    EXPECT_EQ(entry(3), (Rgb{0x01, 0x01, 0xFD}));  // blue+red with blue hidden: red
    EXPECT_EQ(entry(2), (Rgb{0x01, 0x01, 0xFD}));
}

TEST_F(VideoFixture, GraphicsInFrontCoversTextExceptWhereNoPlaneIsShown) {
    selectColourDisplay(m);
    writePlaneDisplayPort(m, 0xF6, 0x01);  // only plane 1 shown
    writeTextColourPort(m, 0xF5, 0x0E);    // graphics in front, yellow text
    updateColourTable(m);
    EXPECT_EQ(entry(9), entry(1));  // plane 1 dot over text: the dot
    EXPECT_EQ(entry(9), (Rgb{0xFD, 0x01, 0x02}));
    EXPECT_EQ(entry(10), yellow);  // hidden plane 2 dot over text: the text
    EXPECT_EQ(entry(8), yellow);
}

TEST_F(VideoFixture, DimmingWhilePausedOrInformationShown) {
    m.ioLatches->latchE0 = 0xF7;
    writePlaneDisplayPort(m, 0xF6, 0x01);
    for (int which = 0; which < 2; ++which) {
        m.paused = which == 0;
        m.infoScreen = which == 1;
        updateColourTable(m);
        EXPECT_EQ(entry(0), (Rgb{0x41, 0x41, 0x41}));
        EXPECT_EQ(entry(1), (Rgb{0x41, 0x85, 0x41}));
        // A hidden plane stays level with the background behind the page.
        EXPECT_EQ(entry(2), entry(0));
    }
    m.paused = m.infoScreen = 0;
    updateColourTable(m);
    EXPECT_EQ(entry(0), black);
    EXPECT_EQ(entry(1), green);
    EXPECT_EQ(frameColourTable(m)[16], 0xFDFDFDu);  // the overlay is never dimmed
}

TEST_F(VideoFixture, DisplayCommands) {
    m.repaintRequest = m.refreshRequest = 0;
    selectColourDisplay(m);
    EXPECT_EQ(m.colourMonitor.load(), 1u);
    EXPECT_EQ(m.repaintRequest.load() + m.refreshRequest.load(), 2u);
    m.repaintRequest = m.refreshRequest = 0;
    selectGreenDisplay(m);
    EXPECT_EQ(m.colourMonitor.load(), 0u);
    EXPECT_EQ(m.repaintRequest.load() + m.refreshRequest.load(), 2u);
    EXPECT_TRUE(host.menuChecks.empty());  // the marks are the session's, set from colourMonitor
}

TEST_F(VideoFixture, PaletteTemplateIsRestored) {
    m.palettes[0][5][1] = 0x33;
    copyPaletteTemplate(m);
    EXPECT_EQ(m.palettes[0][5][1], 0xFD);
}

}  // namespace
}  // namespace vexo::test
