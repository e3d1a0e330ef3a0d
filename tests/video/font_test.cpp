// Font decoding, the file layer and the committed font files.
#include "video/font.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "keyboard_facts.h"
#include "machine/machine_context.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

std::vector<uint8_t> fontFile(int glyphRows, uint8_t fill = 0xFF) {
    std::vector<uint8_t> file(fontDataOffset + 16 * 16 * glyphRows, fill);
    return file;
}

TEST(FontDecode, FirstDataByteIsTheBottomRowOfCode15) {
    auto file = fontFile(16);
    file[fontDataOffset] = 0x00;
    uint8_t glyphs[256][16];
    decodeFont(file, 16, glyphs);
    EXPECT_EQ(glyphs[15][15], 0xFF);
    EXPECT_EQ(glyphs[15][14], 0x00);
    EXPECT_EQ(glyphs[0][15], 0x00);
}

TEST(FontDecode, CodesRunDownTheColumnsAndLinesBottomUp) {
    struct Case {
        int glyphRows;
        size_t index;  // data byte number
        int code, row;
    };
    for (Case c : {Case{8, 16 * 127, 0, 0},       // top scan line, grid column 0
                   Case{8, 16 * 127 + 1, 16, 0},  // top scan line, grid column 1
                   Case{8, 0, 15, 7},             // bottom scan line
                   Case{8, 16 * 8 + 15, 254, 7},  // second grid row from the bottom, last column
                   Case{16, 16 * 255 + 4, 64, 0}, Case{16, 16 * 16, 14, 15}}) {
        auto file = fontFile(c.glyphRows);
        file[fontDataOffset + c.index] = 0x3C;
        uint8_t glyphs[256][16];
        decodeFont(file, c.glyphRows, glyphs);
        EXPECT_EQ(glyphs[c.code][c.row], 0xC3) << c.index;  // stored inverted
        int others = 0;
        for (auto& g : glyphs)
            for (uint8_t b : g) others += b != 0;
        EXPECT_EQ(others, 1) << c.index;
    }
}

TEST(FontDecode, ShortFilesLeaveBlankRowsAndRows8To15StayEmpty) {
    auto file = fontFile(8, 0x00);          // every dot set
    file.resize(fontDataOffset + 16 * 64);  // the bottom 64 scan lines only
    uint8_t glyphs[256][16];
    decodeFont(file, 8, glyphs);
    EXPECT_EQ(glyphs[15][7], 0xFF);  // bottom grid row present
    EXPECT_EQ(glyphs[8][0], 0xFF);   // grid row 8: scan lines 56-63
    EXPECT_EQ(glyphs[7][7], 0x00);   // grid row 7: missing
    EXPECT_EQ(glyphs[0][0], 0x00);
    EXPECT_EQ(glyphs[15][8], 0x00);
    // A file that ends inside its headers gives an empty font.
    decodeFont(std::span<const uint8_t>(file.data(), 30), 16, glyphs);
    for (auto& g : glyphs)
        for (uint8_t b : g) ASSERT_EQ(b, 0);
}

class FontFiles : public VideoFixture {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        VideoFixture::SetUp();
        // One folder per test: ctest runs the tests of this suite side by side.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(::testing::TempDir()) / (std::string("vexo_fonts_") + test->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        VideoFixture::TearDown();
    }
    void write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string dir() const { return folder.string() + "/"; }
};

TEST_F(FontFiles, MissingFontsGiveTheMessageAndEmptyGlyphs) {
    m.fontGlyphs[0x41][0] = 0xFF;
    loadFonts(m, dir());
    EXPECT_EQ(m.font400, 0u);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Vexo-Trun: FontFile Open Error"}));
    EXPECT_EQ(m.fontGlyphs[0x41][0], 0x00);
}

// A font file that is there but cannot be used (empty, no glyph bytes, a
// folder in its place) would leave the screen blank: the message names it.
TEST_F(FontFiles, UnusableFontFilesAreReportedNotShownBlank) {
    const struct {
        const char* name;
        bool folder;
        std::size_t size;
        std::string reason;  // after the path
    } cases[] = {
        {"empty file", false, 0, " holds no glyphs"},
        {"headers only", false, fontDataOffset, " holds no glyphs"},
        {"folder", true, 0, " is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / font200FileName);
        if (c.folder) {
            std::filesystem::create_directory(folder / font200FileName);
        } else {
            write(font200FileName, std::vector<uint8_t>(c.size, 0x00));
        }
        host.messages.clear();
        m.fontGlyphs[0x41][0] = 0xFF;
        loadFonts(m, dir());
        const std::string problem = dir() + font200FileName + c.reason;
        EXPECT_EQ(host.messages, std::vector<std::string>{"Vexo-Trun: FontFile Open Error: " + problem});
        EXPECT_NE(host.debugText.find(problem), std::string::npos);
        EXPECT_EQ(m.fontGlyphs[0x41][0], 0x00);
    }
}

// An unusable 400-line font falls back to the 200-line one, noted in the debug log.
TEST_F(FontFiles, AnUnusable400LineFontFallsBackWithALogLine) {
    write(font200FileName, fontFile(8));
    std::filesystem::create_directory(folder / font400FileName);
    loadFonts(m, dir());
    EXPECT_EQ(m.font400, 0u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NE(host.debugText.find(dir() + font400FileName + " is a folder; the 200-line font is used"),
              std::string::npos);
}

TEST_F(FontFiles, The200LineFontAloneIsUsedSilently) {
    auto file = fontFile(8);
    file[fontDataOffset + 16 * 127] = 0x7F;  // code 0, row 0: leftmost dot
    write(font200FileName, file);
    loadFonts(m, dir());
    EXPECT_EQ(m.font400, 0u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(m.fontGlyphs[0][0], 0x80);
    // The 200-line painters are chosen: a cell covers two frame lines per row.
    m.ioLatches->latchE8 = 0x20;
    textWritten(m, 0);
    EXPECT_TRUE(pixel(0, 1) & 0x08);
}

TEST_F(FontFiles, The400LineFontWins) {
    write(font200FileName, fontFile(8, 0x00));
    auto file = fontFile(16);
    file[fontDataOffset + 16 * 255] = 0x7F;  // code 0, row 0
    write(font400FileName, file);
    loadFonts(m, dir());
    EXPECT_EQ(m.font400, 1u);
    EXPECT_EQ(m.fontGlyphs[0][0], 0x80);
    EXPECT_EQ(m.fontGlyphs[0][1], 0x00);
    m.ioLatches->latchE8 = 0x20;
    textWritten(m, 0);
    EXPECT_TRUE(pixel(0, 0) & 0x08);
    EXPECT_FALSE(pixel(0, 1) & 0x08);
}

bool blank(const uint8_t* glyph) {
    for (int r = 0; r < 16; ++r)
        if (glyph[r]) return false;
    return true;
}

TEST_F(VideoFixture, CommittedFontFilesLoad) {
    for (int font400 : {1, 0}) {
        std::memset(m.fontGlyphs, 0, sizeof(m.fontGlyphs));
        const int loaded = font400 ? loadFont400(m, VEXO_ASSETS_DIR "/") : loadFont200(m, VEXO_ASSETS_DIR "/");
        ASSERT_EQ(loaded, 1);
        EXPECT_FALSE(blank(m.fontGlyphs[uint8_t{'A'}])) << font400;
        EXPECT_FALSE(blank(m.fontGlyphs[uint8_t{'z'}])) << font400;
        EXPECT_FALSE(blank(m.fontGlyphs[0xB1])) << font400;  // katakana A
        EXPECT_FALSE(blank(m.fontGlyphs[0xDD])) << font400;  // katakana N
        EXPECT_TRUE(blank(m.fontGlyphs[0x20])) << font400;
        EXPECT_TRUE(blank(m.fontGlyphs[0x00])) << font400;
        EXPECT_EQ(m.fontGlyphs[0xE1][font400 ? 15 : 7], 0xFF) << font400;  // full block
        if (!font400) {
            for (int c = 0; c < 256; ++c) ASSERT_EQ(m.fontGlyphs[c][8], 0) << c;
        }
    }
    // "A": a bar across the middle of the cell (the 400-line rows are doubled).
    loadFont400(m, VEXO_ASSETS_DIR "/");
    EXPECT_EQ(m.fontGlyphs[uint8_t{'A'}][6], 0x7C);
    EXPECT_EQ(m.fontGlyphs[uint8_t{'A'}][7], 0x7C);
}

// Every code the machine's software types (the measured matrix: BASIC in
// every mode) is drawn, the space aside; BASIC's cursors 1F and 1E show;
// 5C and 7E are JIS X 0201's yen sign and overline.
TEST_F(VideoFixture, CommittedFontsDrawEveryCodeTheKeyboardTypes) {
    std::set<int> typed;
    for (const FactRow& r : keyboardFacts("matrix.tsv")) {
        if (r[5] == "space") continue;
        std::istringstream codes(r[4]);  // one code, two ("30 30"), or none ("acts", "-")
        std::string code;
        while (codes >> code)
            if (code.size() == 2 && std::isxdigit(static_cast<unsigned char>(code[0])) &&
                std::isxdigit(static_cast<unsigned char>(code[1])))
                typed.insert(std::stoi(code, nullptr, 16));
    }
    ASSERT_EQ(typed.size(), 231u);  // 01-06, 1E, 1F, 21-7F and 80-FF
    EXPECT_EQ(typed.count(0x1E) + typed.count(0x1F), 2u);
    for (int font400 : {0, 1}) {
        SCOPED_TRACE(font400);
        std::memset(m.fontGlyphs, 0, sizeof(m.fontGlyphs));
        ASSERT_EQ(font400 ? loadFont400(m, VEXO_ASSETS_DIR "/") : loadFont200(m, VEXO_ASSETS_DIR "/"), 1);
        for (int code : typed) EXPECT_FALSE(blank(m.fontGlyphs[code])) << std::hex << code;
        const int rows = font400 ? 16 : 8;
        for (int cursor : {0x1E, 0x1F}) {
            int dots = 0;
            for (int r = 0; r < rows; ++r) dots += __builtin_popcount(m.fontGlyphs[cursor][r]);
            EXPECT_GE(dots, 3 * rows) << std::hex << cursor << ": a cursor fills much of its cell";
        }
        // The overline: dots in the top row only; the yen sign: the Y's arms in the top row.
        EXPECT_NE(m.fontGlyphs[0x7E][0], 0);
        for (int r = font400 ? 2 : 1; r < rows; ++r) EXPECT_EQ(m.fontGlyphs[0x7E][r], 0) << r;
        EXPECT_EQ(m.fontGlyphs[0x5C][0], 0x44);
    }
}

TEST_F(VideoFixture, BuildCopiesTheFontsNextToTheExecutables) {
    for (const char* name : {font400FileName, font200FileName})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VEXO_BIN_DIR) / name)) << name;
}

}  // namespace
}  // namespace vexo::test
