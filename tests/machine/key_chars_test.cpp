// The key names and the character table against the keyboard's measured
// facts: every key of matrix.tsv has its name at its place, and every
// character of chars.tsv is typed with the key, SHIFT and mode measured.
#include "machine/key_chars.h"

#include <gtest/gtest.h>

#include <map>

#include "keyboard_facts.h"

namespace vexo::test {
namespace {

TEST(KeyNames, EveryPlaceOfTheMatrixHasTheMeasuredName) {
    const std::vector<FactRow> matrix = keyboardFacts("matrix.tsv");
    ASSERT_EQ(matrix.size(), 768u);
    std::map<int, std::string> names;
    for (const FactRow& r : matrix) names[std::stoi(r[0]) * 8 + std::stoi(r[1])] = r[2];
    ASSERT_EQ(names.size(), 96u);
    for (const auto& [place, measured] : names) {
        // "(no key)" has no name; "? (right of /)" is the keytop "?".
        const std::string expected = measured == "(no key)" ? "" : measured.substr(0, measured.find(" ("));
        EXPECT_EQ(mzKeyName(static_cast<MzKey>(place)), expected) << "row " << place / 8 << " bit " << place % 8;
    }
    // The row-11 keys by the names the code uses.
    EXPECT_STREQ(mzKeyName(MzKey::grph), "GRPH");
    EXPECT_STREQ(mzKeyName(MzKey::sftLock), "SFT LOCK");
    EXPECT_STREQ(mzKeyName(MzKey::shift), "SHIFT");
    EXPECT_STREQ(mzKeyName(MzKey::kana), "KANA");
}

TEST(KeyChars, EachCharacterHasTheMeasuredKeyShiftAndMode) {
    const std::vector<FactRow> chars = keyboardFacts("chars.tsv");
    ASSERT_EQ(chars.size(), 158u);
    for (const FactRow& r : chars) {
        const int code = std::stoi(r[1], nullptr, 16);
        SCOPED_TRACE(r[0] + " " + r[1]);
        const std::optional<CharKey> key = keyOfCode(static_cast<uint8_t>(code));
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->key, mzKeyAt(std::stoi(r[5]), std::stoi(r[6])));
        EXPECT_EQ(r[2].substr(0, r[2].find(" (")), mzKeyName(key->key));
        const std::string& modifiers = r[3];
        EXPECT_EQ(key->shift, modifiers.find("SHIFT held") != std::string::npos);
        const KeyMode mode = modifiers.find("KANA mode on") != std::string::npos   ? KeyMode::kana
                             : modifiers.find("GRPH mode on") != std::string::npos ? KeyMode::grph
                                                                                   : KeyMode::normal;
        EXPECT_EQ(key->mode, mode);
    }
}

TEST(KeyChars, CodesWithoutATextKeyHaveNone) {
    for (int code : {0x00, 0x0D, 0x1F, 0x7F, 0x80, 0xA0, 0xE0, 0xFF})
        EXPECT_FALSE(keyOfCode(static_cast<uint8_t>(code)).has_value()) << code;
}

}  // namespace
}  // namespace vexo::test
