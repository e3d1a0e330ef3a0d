// Host text as the machine's characters and back: UTF-8 or Shift-JIS (told
// apart by the bytes), full-width and hiragana folded to the machine's
// half-width set, voiced kana as two codes; the machine's codes in UTF-8 as
// JIS X 0201 has them.
#include "formats/host_text.h"

#include <gtest/gtest.h>

namespace vexo::test {
namespace {

TEST(HostText, TextBecomesTheMachinesCodes) {
    const struct {
        const char* name;
        std::string text;
        std::string codes;
        std::size_t skipped;
    } cases[] = {
        {"ASCII, CR LF and a tab", "A b\r\nc\td\re", "A b\nc d\ne", 0},
        {"half-width katakana", "\xEF\xBD\xB1\xEF\xBE\x9F", "\xB1\xDF", 0},
        {"full-width katakana, voiced and semi-voiced", "\xE3\x82\xAB\xE3\x82\xAC\xE3\x83\x91", "\xB6\xB6\xDE\xCA\xDF",
         0},
        {"hiragana and small kana", "\xE3\x81\x82\xE3\x81\xA3\xE3\x82\x87", "\xB1\xAF\xAE", 0},
        {"kana punctuation and the long mark",
         "\xE3\x80\x82\xE3\x80\x8C\xE3\x80\x8D\xE3\x80\x81\xE3\x83\xBB\xE3\x83\xBC", "\xA1\xA2\xA3\xA4\xA5\xB0", 0},
        {"full-width ASCII and space", "\xEF\xBC\xA1\xEF\xBD\x9A\xEF\xBC\x91\xE3\x80\x80", "Az1 ", 0},
        {"yen and overline", "\xC2\xA5\xE2\x80\xBE\xEF\xBF\xA5", "\x5C\x7E\x5C", 0},
        {"no key: euro, kanji, a control code",
         "\xE2\x82\xAC\xE6\xBC\xA2\x01"
         "A",
         "A", 3},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "A",
         "A", 0},
        {"Shift-JIS: katakana, hiragana, full-width A, half-width kana, yen byte", "\x83\x4B\x82\xA0\x82\x60\xB1\x5C",
         "\xB6\xDE\xB1"
         "A\xB1\x5C",
         0},
        {"Shift-JIS: a kanji has no key", "\x8A\xBF\x83\x41", "\xB1", 1},
        {"neither: the bad bytes are counted",
         "A\xFF\xFE"
         "B",
         "AB", 2},
    };
    for (const auto& c : cases) {
        const MachineText t = machineTextFromHost(c.text);
        EXPECT_EQ(t.codes, c.codes) << c.name;
        EXPECT_EQ(t.skipped, c.skipped) << c.name;
    }
}

TEST(HostText, MachineCodesAsUtf8) {
    EXPECT_EQ(utf8OfMachineCode('A'), "A");
    EXPECT_EQ(utf8OfMachineCode(0x5C), "\xC2\xA5");
    EXPECT_EQ(utf8OfMachineCode(0x7E), "\xE2\x80\xBE");
    EXPECT_EQ(utf8OfMachineCode(0xA1), "\xEF\xBD\xA1");
    EXPECT_EQ(utf8OfMachineCode(0xDF), "\xEF\xBE\x9F");
    for (int code : {0x00, 0x1F, 0x7F, 0x80, 0xA0, 0xE0, 0xFF}) EXPECT_EQ(utf8OfMachineCode(code), "") << code;
    // Every character the machine shows comes back as its code.
    for (int code = 0x20; code < 0x100; ++code) {
        const std::string utf8 = utf8OfMachineCode(static_cast<unsigned char>(code));
        if (utf8.empty()) continue;
        EXPECT_EQ(machineTextFromHost(utf8).codes, std::string(1, static_cast<char>(code))) << code;
    }
}

}  // namespace
}  // namespace vexo::test
