/*
 * Checks reading and editing of INI-style configuration text, first on strings in memory and then
 * on a real file. The in-memory tests call find, list, get, set and delete functions, mostly on
 * one shared constant text, and compare whole results, so a changed blank or line end elsewhere in
 * the text also fails. The file tests go through the read and write wrappers with a path in a
 * temporary folder that the fixture creates and removes for each test. They also count the
 * folder's entries, to show that a write, successful or failed, leaves no extra file.
 */
#include "boards/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vexo {
namespace {

// Several tests compare against these exact bytes, so a change here also changes expected lengths
// and lists further down. The text mixes the awkward forms on purpose: indented and padded lines,
// a quoted value, a comment, a key without '=', a blank line and a repeated section in other
// letter case. It ends with a line end, which lets a new section be appended without adding one
// first.
const std::string sample =
    "; VexoTrun boards\r\n"
    "[EXTEND_BOARD]\r\n"
    "ExtBoard0=mz1r12.so\r\n"
    "  ExtBoard3 =  \"spaced name\"  \r\n"
    ";ExtBoard4=commented.so\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[MZ1R12]\r\n"
    "CardFile=card.bin\r\n"
    "Size=32768\r\n"
    "[extend_board]\r\n"
    "ExtBoard9=second-section.so\r\n";

// An empty optional in expected means the entry is not found, which differs from an entry found
// with an empty value.
struct LookupCase {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.section << "/" << c.key; }
};

class ProfileLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, FindsCaseInsensitivelyAndKeepsTheValueVerbatim) {
    const auto& c = GetParam();
    // Blanks around the value are dropped but its quotes stay: ExtBoard3 gives "spaced name"
    // including both quote characters.
    EXPECT_EQ(findProfileValue(sample, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLookup,
    ::testing::Values(LookupCase{"EXTEND_BOARD", "ExtBoard0", "mz1r12.so"},
                      LookupCase{"extend_board", "EXTBOARD0", "mz1r12.so"},
                      LookupCase{"EXTEND_BOARD", "ExtBoard3", "\"spaced name\""},
                      LookupCase{"EXTEND_BOARD", "ExtBoard4", std::nullopt},  // commented out
                      LookupCase{"EXTEND_BOARD", ";ExtBoard4", std::nullopt},
                      LookupCase{"EXTEND_BOARD", "NoEquals", std::nullopt},
                      LookupCase{"EXTEND_BOARD", "ExtBoard9", std::nullopt},  // only the first section counts
                      LookupCase{"EXTEND_BOARD", "CardFile", std::nullopt},   // belongs to the next section
                      LookupCase{"mz1r12", "size", "32768"}, LookupCase{"Missing", "Size", std::nullopt}));

TEST(ProfileText, ListsSectionsAndKeys) {
    // The later [extend_board] differs from the first section only in letter case, so it is not
    // listed a second time.
    EXPECT_EQ(profileSectionNames(sample), (std::vector<std::string>{"EXTEND_BOARD", "MZ1R12"}));
    // NoEquals is listed as a key although looking up its value finds nothing; the commented
    // ExtBoard4 is not listed.
    EXPECT_EQ(profileKeyNames(sample, "Extend_Board"),
              (std::vector<std::string>{"ExtBoard0", "ExtBoard3", "NoEquals"}));
    EXPECT_TRUE(profileKeyNames(sample, "none").empty());
    EXPECT_EQ(findProfileValue("\xEF\xBB\xBF[A]\nk=v\n", "a", "K"), "v");  // UTF-8 mark before the first section
}

TEST(ProfileString, ReturnsLikeGetPrivateProfileStringA) {
    char buffer[64];
    // The result is the number of characters copied without the closing zero: 8 for card.bin.
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "CardFile", "x", buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "card.bin");

    // Cut to size - 1 characters.
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "CardFile", "x", buffer, 5), 4u);
    EXPECT_STREQ(buffer, "card");
    // A size of 1 leaves room for just the closing zero, so the buffer becomes an empty string.
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "CardFile", "x", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "CardFile", "x", buffer, 0), 0u);
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "CardFile", "x", nullptr, 10), 0u);

    // Defaults lose their trailing blanks; a null default is "".
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "Nope", "dflt  ", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(getProfileStringFromText(sample, "MZ1R12", "Nope", nullptr, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // Blanks inside a default are kept; just the trailing ones go, so all 10 characters arrive.
    EXPECT_EQ(getProfileStringFromText("", "S", "K", "empty file", buffer, sizeof buffer), 10u);
}

TEST(ProfileString, NullSectionOrKeyListsNamesDoubleZeroTerminated) {
    char buffer[64];
    const uint32_t length = getProfileStringFromText(sample, nullptr, nullptr, "", buffer, sizeof buffer);
    // Each name counts with its own zero, the final extra zero does not: 12 + 1 + 6 + 1 = 20.
    EXPECT_EQ(length, 20u);  // "EXTEND_BOARD\0MZ1R12\0"
    // The explicit lengths are needed because the zeros inside would otherwise end the strings
    // early. One byte more than the returned length is compared, to cover the final zero.
    EXPECT_EQ(std::string(buffer, length + 1), std::string("EXTEND_BOARD\0MZ1R12\0\0", 21));

    const uint32_t keys = getProfileStringFromText(sample, "MZ1R12", nullptr, "", buffer, sizeof buffer);
    // A section with a null key lists that section's keys in the same form: 8 + 1 + 4 + 1 = 14,
    // plus the final zero makes 15 bytes.
    EXPECT_EQ(std::string(buffer, keys + 1), std::string("CardFile\0Size\0\0", 15));

    // Too small: cut, two zeros, size - 2.
    EXPECT_EQ(getProfileStringFromText(sample, nullptr, nullptr, "", buffer, 8), 6u);
    // Six characters of the first name, EXTEND, and two zeros fill the 8 bytes exactly.
    EXPECT_EQ(std::string(buffer, 8), std::string("EXTEND_\0", 8).substr(0, 6) + std::string("\0\0", 2));
}

// expected is unsigned because negative numbers come back as their 32-bit pattern: -5 is
// 0xFFFFFFFB.
struct IntCase {
    const char* value;
    uint32_t expected;
    friend void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }
};

class ProfileInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, ConvertsLikeGetPrivateProfileIntA) {
    const std::string text = std::string("[S]\nK=") + GetParam().value + "\n";
    // The default 77 tells two outcomes apart: an empty or blank value gives the default, while
    // text without leading digits, such as abc, gives 0. Large numbers wrap at 32 bits, so
    // 4294967297 becomes 1, and a plain leading zero does not mean octal, so 019 is 19.
    EXPECT_EQ(getProfileIntFromText(text, "s", "k", 77), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileInt,
                         ::testing::Values(IntCase{"42", 42}, IntCase{"-5", 0xFFFFFFFBu}, IntCase{"+7", 7},
                                           IntCase{"12abc", 12}, IntCase{"abc", 0}, IntCase{"0x1F", 31},
                                           IntCase{"0b101", 5}, IntCase{"0o17", 15}, IntCase{"019", 19},
                                           IntCase{"4294967297", 1}, IntCase{"", 77}, IntCase{"  ", 77}));

TEST(ProfileInt, MissingKeyOrSectionGivesTheDefault) {
    EXPECT_EQ(getProfileIntFromText(sample, "MZ1R12", "Missing", -1), 0xFFFFFFFFu);
    EXPECT_EQ(getProfileIntFromText(sample, "Nothing", "Size", 9), 9u);
    EXPECT_EQ(getProfileIntFromText(sample, "MZ1R12", "Size", 9), 32768u);
}

TEST(ProfileEdit, ReplacesAKeyInPlaceKeepingEverythingElse) {
    const std::string edited = setProfileValue(sample, "extend_board", "EXTBOARD3", "other.so");
    std::string expected = sample;
    // The whole old line is replaced, including its indentation and padding, but not its line end.
    // The key keeps the spelling from the file, ExtBoard3, and not the caller's EXTBOARD3.
    expected.replace(expected.find("  ExtBoard3"), std::string("  ExtBoard3 =  \"spaced name\"  ").size(),
                     "ExtBoard3=other.so");
    EXPECT_EQ(edited, expected);
}

// Each case sets Key to "v 1" in section Board; what is the label shown when the case fails.
struct EditCase {
    const char* what;
    std::string before;
    std::string after;
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }
};

class ProfileAdd : public ::testing::TestWithParam<EditCase> {};

TEST_P(ProfileAdd, AddsKeysAndSectionsWhereWindowsWould) {
    EXPECT_EQ(setProfileValue(GetParam().before, "Board", "Key", "v 1"), GetParam().after) << GetParam().what;
}

// New lines take the line end already used in the text, and CR LF where there is none to copy. A
// last line without a line end gets one before anything is added behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileAdd,
    ::testing::Values(EditCase{"empty text, CR LF", "", "[Board]\r\nKey=v 1\r\n"},
                      EditCase{"LF file stays LF", "[A]\nx=1\n", "[A]\nx=1\n[Board]\nKey=v 1\n"},
                      EditCase{"no final line end", "[A]\r\nx=1", "[A]\r\nx=1\r\n[Board]\r\nKey=v 1\r\n"},
                      EditCase{"behind the last key, before blank lines", "[Board]\r\na=1\r\n\r\n[B]\r\n",
                               "[Board]\r\na=1\r\nKey=v 1\r\n\r\n[B]\r\n"},
                      EditCase{"behind a trailing comment", "[Board]\na=1\n; end\n", "[Board]\na=1\n; end\nKey=v 1\n"},
                      EditCase{"section header last, no line end", "[Board]", "[Board]\r\nKey=v 1\r\n"},
                      EditCase{"key line without '=' is replaced", "[Board]\nkey\n", "[Board]\nkey=v 1\n"}));

TEST(ProfileEdit, DeletesKeysAndSections) {
    const std::string text = "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n";
    // Deleting a key takes its line end along, so no blank line remains.
    EXPECT_EQ(deleteProfileKey(text, "a", "X"), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n");
    EXPECT_EQ(deleteProfileKey(text, "a", "none"), text);
    // A section goes from its header up to the next header, or to the end of the text when it is
    // the last one.
    EXPECT_EQ(deleteProfileSection(text, "b"), "[A]\r\nx=1\r\ny=2\r\n[C]\r\n");
    EXPECT_EQ(deleteProfileSection(text, "c"), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    EXPECT_EQ(deleteProfileSection(text, "none"), text);
}

// Found by fuzzing the configuration file: a key written twice in a section
// (here with an empty name) is read, replaced and deleted by its first entry
// only; the second one then shows through.
TEST(ProfileEdit, ADuplicateKeyIsEditedByItsFirstEntry) {
    const std::string text = "[]\n=first\n=second\n";
    // Blanks around the names asked for are ignored, so " " and "  " match the empty section and
    // key names.
    EXPECT_EQ(findProfileValue(text, " ", "  "), "first");
    const std::string edited = setProfileValue(text, "", "", "new");
    EXPECT_EQ(edited, "[]\n=new\n=second\n");
    EXPECT_EQ(deleteProfileKey(edited, "", ""), "[]\n=second\n");
    EXPECT_EQ(findProfileValue(deleteProfileKey(edited, "", ""), "", ""), "second");
}

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes running at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("vexo_profile_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        // Just the path is set here; the file does not exist until a test writes it, and some
        // tests rely on that.
        path = (folder / "VexoTrunIoBox.INI").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string contents() const { return readProfileFileText(path); }
    // Counts direct entries, folders included, without going into subfolders.
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(ProfileFile, WritesReadsAndRewritesInPlace) {
    EXPECT_EQ(readProfileInt("MZ1R12", "Size", 5, path), 5u);  // no file yet
    EXPECT_EQ(readProfileText("MZ1R12", "CardFile", "none", path), "none");

    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // next call reads it. Binary mode keeps the CR LF pairs unchanged.
    std::ofstream(path, std::ios::binary) << sample;
    EXPECT_EQ(writeProfileInt("mz1r12", "size", -5, path), 1);
    EXPECT_EQ(writeProfileString("New", "Text", "hello world", path), 1);

    char buffer[32];
    EXPECT_EQ(readProfileString("MZ1R12", "Size", "", buffer, sizeof buffer, path), 2u);
    EXPECT_STREQ(buffer, "-5");
    // The read returns an unsigned number; the cast brings back the sign.
    EXPECT_EQ(static_cast<int32_t>(readProfileInt("MZ1R12", "Size", 0, path)), -5);
    EXPECT_EQ(readProfileText("new", "TEXT", "", path), "hello world");

    std::string expected = sample;
    // 10 is the length of Size=32768. The key keeps its capital letter although it was written as
    // size.
    expected.replace(expected.find("Size=32768"), 10, "Size=-5");
    expected += "[New]\r\nText=hello world\r\n";
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(filesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(ProfileFile, NullKeyDeletesTheSectionNullValueTheKey) {
    std::ofstream(path, std::ios::binary) << "[A]\nx=1\ny=2\n[B]\nz=3\n";
    EXPECT_EQ(writeProfileString("A", "x", nullptr, path), 1);
    EXPECT_EQ(contents(), "[A]\ny=2\n[B]\nz=3\n");
    EXPECT_EQ(writeProfileString("b", nullptr, nullptr, path), 1);
    EXPECT_EQ(contents(), "[A]\ny=2\n");
    // Without a section name nothing can be written: the call returns 0 and the file stays
    // unchanged.
    EXPECT_EQ(writeProfileString(nullptr, "x", "1", path), 0);
    EXPECT_EQ(contents(), "[A]\ny=2\n");
}

TEST_F(ProfileFile, RefusesEntriesThatWouldAddLines) {
    std::ofstream(path, std::ios::binary) << sample;
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each case has a character that would change how the file is read back: a line break starts a
    // new line, ';' at the start makes a comment, '[' at the start looks like a header, ']' ends a
    // section name early, and '=' in a key blurs where the value begins.
    for (const Case c : {Case{"MZ1R12", "CardFile", "x\r\n[EXTEND_BOARD]\r\nExtBoard1=evil.so"},
                         Case{"MZ1R12", "Card\nFile", "x"}, Case{"MZ1R12", "a=b", "x"}, Case{"MZ1R12", ";k", "x"},
                         Case{"MZ1R12", "[k", "x"}, Case{"MZ]1R12", "k", "x"}, Case{"MZ\n1R12", "k", "x"}}) {
        EXPECT_EQ(writeProfileString(c.section, c.key, c.value, path), 0) << c.section << "/" << c.key;
    }
    // One comparison after the loop is enough, since any accepted entry would have changed the
    // text.
    EXPECT_EQ(contents(), sample);
    // The same punctuation is allowed inside a value, and blanks are allowed inside a key.
    EXPECT_TRUE(profileEntryWritable("S", "key with blanks", "value = with ; and [ ]"));
}

TEST_F(ProfileFile, DeletingFromAMissingFileCreatesNothing) {
    // Deleting something that is not there counts as success, so the result is 1 even without a
    // file.
    EXPECT_EQ(writeProfileString("A", "x", nullptr, path), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProfileFile, AFailedWriteReportsZeroAndLeavesNoFile) {
    // Missing parent folders are not created by a write, so the test folder must still be empty
    // afterwards.
    const std::string unreachable = (folder / "no" / "such" / "folder.ini").string();
    EXPECT_EQ(writeProfileString("A", "x", "1", unreachable), 0);
    EXPECT_EQ(writeProfileInt("A", "x", 1, unreachable), 0);
    EXPECT_EQ(filesInFolder(), 0u);
    // The target is a folder: the rename fails and the temporary file is removed.
    std::filesystem::create_directories(path);
    // The child makes the target a folder with content, which a rename cannot replace.
    std::filesystem::create_directories(std::filesystem::path(path) / "child");
    EXPECT_EQ(writeProfileString("A", "x", "1", path), 0);
    // The one entry left is the target folder itself; a leftover temporary file beside it would
    // make two.
    EXPECT_EQ(filesInFolder(), 1u);
}

}  // namespace
}  // namespace vexo
