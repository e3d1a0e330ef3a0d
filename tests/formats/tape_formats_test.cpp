/*
 * Checks how tape files, raw tape images and plain memory images are split into a program, its
 * addresses, tape samples and settings. Most tests build a file in memory with makeTape, which
 * relies on the header writer, so the first test checks that writer against bytes set by hand. A
 * table then covers where a program is placed and how much of it is taken. The remaining tests
 * look at the samples behind a program and at images without a header. Several checks compare
 * pointers, because the results are views into the input bytes, which must therefore outlive them.
 */
#include "formats/tape_formats.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo {
namespace {

// A tape file in memory: header, program of `declared` bytes (only `present`
// of them written), then trailing bytes.
std::vector<uint8_t> makeTape(uint8_t attribute, uint16_t declared, uint16_t load, uint16_t exec, std::size_t present,
                              std::vector<uint8_t> trailing = {}) {
    TapeHeader header;
    header.attribute = attribute;
    const char name[] = "GAME\r";
    // Copies four letters and the 0x0D that ends the name, but not the literal's closing zero.
    std::copy(name, name + 5, header.name.begin());
    header.programSize = declared;
    header.loadAddress = load;
    header.execAddress = exec;
    const auto head = writeTapeHeader(header);
    std::vector<uint8_t> bytes(head.begin(), head.end());
    // The pattern starts 1, 8, 15, so a program read from a shifted position would show different
    // bytes.
    for (std::size_t i = 0; i < present; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + 1));
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());
    return bytes;
}

TEST(TapeHeader, ReadsEveryFieldLittleEndianAndWritesThemBack) {
    std::vector<uint8_t> bytes(128, 0);
    bytes[0x00] = 0x01;
    bytes[0x01] = 'H';
    bytes[0x02] = 'I';
    bytes[0x03] = 0x0D;
    // The low byte comes first: 0x34 at 0x12 and 0x12 at 0x13 read as 0x1234. The load and start
    // addresses follow in the same order.
    bytes[0x12] = 0x34;
    bytes[0x13] = 0x12;
    bytes[0x14] = 0x00;
    bytes[0x15] = 0x80;
    bytes[0x16] = 0x03;
    bytes[0x17] = 0x80;
    bytes[0x18] = 'c';
    // The comment fills the rest of the header, from 0x18 to 0x7F, so its first and last bytes
    // show that both ends are placed right.
    bytes[0x7F] = 'z';
    auto header = parseTapeHeader(bytes);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->attribute, 0x01);
    // The name ends at the 0x0D in byte 3, and the zeros after it do not count.
    EXPECT_EQ(tapeFileName(*header), "HI");
    EXPECT_EQ(header->programSize, 0x1234);
    EXPECT_EQ(header->loadAddress, 0x8000);
    EXPECT_EQ(header->execAddress, 0x8003);
    EXPECT_EQ(header->comment.front(), 'c');
    EXPECT_EQ(header->comment.back(), 'z');
    const auto written = writeTapeHeader(*header);
    // Writing must give back all 128 bytes, including the unused part of the name field and the
    // zeros inside the comment.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), bytes.begin()));
}

TEST(TapeFile, ShortHeaderIsAnErrorNotARead) {
    // The sizes cover nothing at all, the attribute alone, a cut between the two bytes of the
    // program size at 0x12 and 0x13, and one byte too few. The error's offset is the place where
    // the data ran out, which equals the size.
    for (std::size_t size : {0u, 1u, 0x13u, 127u}) {
        std::vector<uint8_t> bytes(size, 0xFF);
        auto result = parseTapeFile(bytes);
        ASSERT_FALSE(result.ok()) << size;
        EXPECT_EQ(result.error().offset, size);
        EXPECT_FALSE(parseTapeFileWithWave(bytes).ok());
    }
}

// declared is the size the header claims, and present is how many program bytes the file really
// has. Making them differ gives the short and the overlong files.
struct PlacementCase {
    const char* what;
    uint8_t attribute;
    uint16_t declared;
    uint16_t load;
    uint16_t exec;
    std::size_t present;
    uint16_t expectedLoad;
    uint16_t expectedStart;
    std::size_t expectedLength;
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }
};

class TapePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TapePlacement, PlacesAndStartsTheProgram) {
    const PlacementCase& c = GetParam();
    const auto bytes = makeTape(c.attribute, c.declared, c.load, c.exec, c.present);
    auto result = parseTapeFile(bytes);
    ASSERT_TRUE(result.ok()) << c.what;
    EXPECT_EQ(result->loadAddress, c.expectedLoad) << c.what;
    EXPECT_EQ(result->startAddress, c.expectedStart) << c.what;
    EXPECT_EQ(result->program.size(), c.expectedLength) << c.what;
    // In this table the header's addresses count as used exactly where the expected load address
    // is not 0. A new row that uses them with load address 0 would need a field of its own.
    EXPECT_EQ(result->usesHeaderAddresses, c.expectedLoad != 0) << c.what;
    if (!result->program.empty()) {
        // The program is a view that starts right behind the 128 header bytes, not a copy. The
        // check is skipped for an empty program, whose pointer is left open.
        EXPECT_EQ(result->program.data(), bytes.data() + 128) << c.what;
    }
    // Holds even for the row with 45 bytes left over behind its program: this call does not hand
    // them out as tape samples.
    EXPECT_TRUE(result->tapeSamples.empty());
}

// Header addresses are kept for attribute 0x01 with 0x1200 or 0xFF00, but drop to 0 for load
// address 0x8000 and for attribute 0x02. The length is the smallest of the declared size, the
// bytes present and the room up to 0xFFFF: from 0xFF00 only 0x100 of the 0x300 bytes fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapePlacement,
    ::testing::Values(
        PlacementCase{"plain program at 0", 0x01, 300, 0x0000, 0x0000, 300, 0x0000, 0x0000, 300},
        PlacementCase{"BASIC text ignores addresses", 0x02, 100, 0x6000, 0x6000, 100, 0x0000, 0x0000, 100},
        PlacementCase{"monitor program", 0x01, 100, 0x1200, 0x1203, 100, 0x1200, 0x1203, 100},
        PlacementCase{"boot program for 0x8000", 0x01, 100, 0x8000, 0x8000, 100, 0x0000, 0x0000, 100},
        PlacementCase{"boot program at 0x8000 whatever its start", 0x01, 100, 0x8000, 0x8123, 100, 0x0000, 0x0000, 100},
        PlacementCase{"size 0 loads nothing", 0x01, 0, 0x0000, 0x0000, 0, 0x0000, 0x0000, 0},
        PlacementCase{"short file gives what is there", 0x01, 1000, 0x0000, 0x0000, 10, 0x0000, 0x0000, 10},
        PlacementCase{"longer file stops at the size", 0x02, 5, 0x0000, 0x0000, 50, 0x0000, 0x0000, 5},
        PlacementCase{"cut at the top of memory", 0x01, 0x300, 0xFF00, 0xFF00, 0x300, 0xFF00, 0xFF00, 0x100}));

TEST(TapeFileWithWave, TakesSettingsOnlyBehindTheMark) {
    for (uint8_t mark : {uint8_t{0x36}, uint8_t{0x35}}) {
        auto bytes = makeTape(0x01, 4, 0, 0, 4, {0x10, 0xF0, 0x11});
        // Byte 0x20 lies inside the header's comment field. With 0x36 there, the next two bytes
        // are the settings; with 0x35 the same two bytes mean nothing.
        bytes[0x20] = mark;
        bytes[0x21] = 42;
        bytes[0x22] = 200;
        auto result = parseTapeFileWithWave(bytes);
        ASSERT_TRUE(result.ok());
        if (mark == 0x36) {
            ASSERT_TRUE(result->tapeSettings.has_value());
            EXPECT_EQ(*result->tapeSettings, (TapeSettings{42, 200}));
        } else {
            EXPECT_FALSE(result->tapeSettings.has_value());
        }
        EXPECT_EQ(result->program.size(), 4u);
        // 128 header bytes and 4 program bytes put the first sample at 0x84.
        EXPECT_EQ(result->tapeOffset, 0x84u);
        EXPECT_EQ(std::vector<uint8_t>(result->tapeSamples.begin(), result->tapeSamples.end()),
                  (std::vector<uint8_t>{0x10, 0xF0, 0x11}));
    }
}

TEST(TapeFileWithWave, TapeStartsBehindTheDeclaredProgramEvenWhenPlacedHigh) {
    // A monitor program cut at 0xFFFF still leaves the tape after all its bytes.
    auto bytes = makeTape(0x01, 0x20, 0xFFF0, 0xFFF0, 0x20, {0xAA, 0xBB});
    auto result = parseTapeFileWithWave(bytes);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->program.size(), 0x10u);
    // The offset follows the declared 0x20 bytes, not the 0x10 that fit below the top of memory.
    // Counting the placed bytes would turn the program's second half into samples.
    EXPECT_EQ(result->tapeOffset, 0x80u + 0x20u);
    EXPECT_EQ(result->tapeSamples.size(), 2u);
    // A file that ends inside its program has an empty tape at its end.
    auto shortFile = makeTape(0x01, 0x40, 0, 0, 3);
    auto shortResult = parseTapeFileWithWave(shortFile);
    ASSERT_TRUE(shortResult.ok());
    // The declared end would be 128 + 64 = 192, but the file has only 131 bytes, so the offset
    // stops there.
    EXPECT_EQ(shortResult->tapeOffset, shortFile.size());
    EXPECT_TRUE(shortResult->tapeSamples.empty());
}

TEST(DirectTapeImage, MarkGivesSettingsAndStaysASample) {
    const std::vector<uint8_t> marked{0x36, 70, 150, 0x80, 0x00};
    const auto image = parseDirectTapeImage(marked);
    EXPECT_TRUE(image.settingsFromFile);
    EXPECT_EQ(image.tapeSettings, (TapeSettings{70, 150}));
    // All five bytes remain samples, the mark and the two settings included, and the view starts
    // at the first of them.
    EXPECT_EQ(image.tapeSamples.size(), 5u);
    EXPECT_EQ(image.tapeSamples.data(), marked.data());

    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{0x80, 70, 150}, std::vector<uint8_t>{0x36, 70}, std::vector<uint8_t>{}}) {
        // The three inputs are a wrong first byte, a mark with only one setting behind it, and
        // nothing at all. They get the default settings and still keep every byte as a sample.
        const auto plain = parseDirectTapeImage(bytes);
        EXPECT_FALSE(plain.settingsFromFile);
        EXPECT_EQ(plain.tapeSettings, (TapeSettings{defaultTapePitch, defaultTapeThreshold}));
        EXPECT_EQ(plain.tapeSamples.size(), bytes.size());
    }
}

TEST(MemoryImage, TakesAtMost64KFromAddressZero) {
    const std::vector<uint8_t> small(10, 0x55);
    EXPECT_EQ(parseMemoryImage(small).program.size(), 10u);
    const std::vector<uint8_t> big(70000, 0x55);
    // The 4464 bytes past 65536 are dropped without an error.
    EXPECT_EQ(parseMemoryImage(big).program.size(), 65536u);
    EXPECT_TRUE(parseMemoryImage({}).program.empty());
}

}  // namespace
}  // namespace vexo
