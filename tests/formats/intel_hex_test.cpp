/*
 * Checks the Intel HEX reader along its whole path: text is parsed into records and diagnostics,
 * the records are stored into a 64 KB memory, and the diagnostics are turned into messages. Small
 * helpers carry a string through that path and reduce the outcome to a memory to look into and a
 * list of problem kinds. A table holds the damaged inputs, and the tests around it pin down
 * addresses, the size limit, line numbers and the refusal of a small memory. Damage is expected to
 * cost at most the record it hits, so the later records must still arrive.
 */
#include "formats/intel_hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexo {
namespace {

// The span points into the string, so the string must outlive it. A temporary made from a literal
// lasts to the end of the full expression, which covers a parse in the same statement.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::vector<uint8_t> load(const IntelHexImage& image) {
    // The fill 0xEE shows which bytes no record has written, so a skipped record can be told from
    // a stored one.
    std::vector<uint8_t> memory(0x10000, 0xEE);
    storeIntelHex(image, memory);
    return memory;
}

// Keeps the kinds in the order they were reported, so comparing the lists also fixes the order of
// the diagnostics.
std::vector<HexProblem> problems(const IntelHexImage& image) {
    std::vector<HexProblem> result;
    for (const auto& d : image.diagnostics) result.push_back(d.problem);
    return result;
}

TEST(IntelHex, StoresRecordsAtTheirOwnAddressesInFileOrder) {
    // Out of address order, lower case digits, junk between records, CR LF.
    const std::string text =
        "junk before\r\n"
        ":0312000001020 3E5\r\n"  // broken by a blank: skipped
        ":03200000AABBCCAC\r\n"
        "  ; comment\n"
        ":02100000dead63\r\n"
        ":0120010011CD\n"
        ":00000001FF\n"
        ":013000007758\n";  // after the end record: ignored
    const auto image = parseIntelHex(bytesOf(text));
    EXPECT_TRUE(image.endRecordSeen);
    ASSERT_EQ(image.records.size(), 3u);
    const auto memory = load(image);
    EXPECT_EQ(memory[0x2000], 0xAA);
    EXPECT_EQ(memory[0x2001], 0x11);  // the later record overwrites
    EXPECT_EQ(memory[0x2002], 0xCC);
    EXPECT_EQ(memory[0x1000], 0xDE);
    EXPECT_EQ(memory[0x1001], 0xAD);
    // These two addresses belong to the record behind the end record and to the one broken by a
    // blank, so the fill must still be there.
    EXPECT_EQ(memory[0x3000], 0xEE);
    EXPECT_EQ(memory[0x1200], 0xEE);
    EXPECT_EQ(problems(image), (std::vector<HexProblem>{HexProblem::malformedRecord}));
    EXPECT_EQ(image.diagnostics[0].line, 2);
    // The offset is that of the record's colon: 11 characters of junk and CR LF put it at 13.
    EXPECT_EQ(image.diagnostics[0].offset, 13u);
}

TEST(IntelHex, EveryTypeButEndStoresItsDataAtItsAddressField) {
    const std::string text =
        ":02400002123476\n"  // extended segment address: data stored like data
        ":015000049912\n"    // extended linear address: likewise
        ":016000055545\n"
        ":00000001FF\n";
    const auto image = parseIntelHex(bytesOf(text));
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(image.diagnostics.empty()) << hexDiagnosticText(image.diagnostics.front());
    const auto memory = load(image);
    EXPECT_EQ(memory[0x4000], 0x12);
    EXPECT_EQ(memory[0x4001], 0x34);
    // The 0x1234 of the first record does not shift the later ones: 0x99 still lands at 0x5000.
    EXPECT_EQ(memory[0x5000], 0x99);
    EXPECT_EQ(memory[0x6000], 0x55);
}

// The expected problems stand in report order, and storedRecords counts the records kept in spite
// of them. gtest finds PrintTo through the argument's type and prints the case by its description.
struct ProblemCase {
    const char* what;
    std::string text;
    std::vector<HexProblem> expected;
    std::size_t storedRecords;
    friend void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.what; }
};

class IntelHexProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(IntelHexProblems, ReportsAndCarriesOn) {
    const ProblemCase& c = GetParam();
    const auto image = parseIntelHex(bytesOf(c.text));
    EXPECT_EQ(problems(image), c.expected) << c.what;
    EXPECT_EQ(image.records.size(), c.storedRecords) << c.what;
    for (const auto& d : image.diagnostics) EXPECT_FALSE(hexDiagnosticText(d).empty());
    load(image);  // never writes outside 64 KB
}

// A wrong or absent checksum keeps the record, while a bad digit or a cut drops it. In the case
// cut by a colon, four data bytes are declared and one is there; the colon starts a fresh record,
// which is stored, hence one problem and one record.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntelHexProblems,
    ::testing::Values(
        ProblemCase{"bad checksum stores the data", ":0100000042FF\n:00000001FF\n", {HexProblem::badChecksum}, 1},
        ProblemCase{"missing checksum stores the data", ":0100000042\n:00000001FF\n", {HexProblem::missingChecksum}, 1},
        ProblemCase{"non-hex data skips the record", ":01000000G2BD\n:00000001FF\n", {HexProblem::malformedRecord}, 0},
        ProblemCase{"non-hex in the count", ":Z100000042BD\n:00000001FF", {HexProblem::malformedRecord}, 0},
        ProblemCase{
            "text ends inside the data", ":10000000AABB", {HexProblem::truncatedRecord, HexProblem::noEndRecord}, 0},
        ProblemCase{"colon alone", ":", {HexProblem::truncatedRecord, HexProblem::noEndRecord}, 0},
        ProblemCase{"a record cut by the next colon",
                    ":0400000001:0100000042BD\n:00000001FF\n",
                    {HexProblem::malformedRecord},
                    1},
        ProblemCase{"no end record", ":0100000042BD\n", {HexProblem::noEndRecord}, 1},
        ProblemCase{"empty file", "", {HexProblem::noEndRecord}, 0},
        ProblemCase{"end record without checksum still ends", ":00000001F\n", {HexProblem::missingChecksum}, 0},
        ProblemCase{"data past 0xFFFF wraps", ":03FFFE00010203FA\n:00000001FF\n", {HexProblem::addressWrapped}, 1}));

TEST(IntelHex, DataPastTopOfMemoryWrapsToZero) {
    const std::string text = ":03FFFE00010203FA\n:00000001FF\n";
    const auto memory = load(parseIntelHex(bytesOf(text)));
    // Three bytes start at 0xFFFE, so the third would go to 0x10000 and lands at 0x0000.
    EXPECT_EQ(memory[0xFFFE], 0x01);
    EXPECT_EQ(memory[0xFFFF], 0x02);
    EXPECT_EQ(memory[0x0000], 0x03);
    EXPECT_EQ(memory[0x0001], 0xEE);
}

TEST(IntelHex, ReadsOnlyTheFirstMegabyte) {
    // Six bytes remain below the limit: the colon and the digits 01000. The end record lies wholly
    // behind the cut, which is why its absence is reported too.
    std::string text(intelHexMaxFileSize - 6, ' ');
    text += ":0100000042BD\n:00000001FF\n";  // the record straddles the cut
    const auto image = parseIntelHex(bytesOf(text));
    EXPECT_TRUE(image.records.empty());
    EXPECT_EQ(problems(image), (std::vector<HexProblem>{HexProblem::truncatedRecord, HexProblem::fileTruncated,
                                                        HexProblem::noEndRecord}));
}

TEST(IntelHex, DiagnosticTextNamesTheLineAndTheChecksums) {
    const auto image = parseIntelHex(bytesOf("\n:0100000042BC\n:00000001FF\n"));
    ASSERT_EQ(image.diagnostics.size(), 1u);
    EXPECT_EQ(hexDiagnosticText(image.diagnostics[0]), "line 2: checksum mismatch (0xBC given, 0xBD expected)");
}

// Found by fuzzing: each diagnostic used to count line ends from the start of
// the file, so a megabyte of damaged records took hours.
TEST(IntelHex, AFileOfDamagedRecordsNumbersEveryLine) {
    std::string text;
    // 250000 lines of three bytes make 750000, below the size limit. The line end right after the
    // single digit is what counts as the non-hex character.
    for (int i = 0; i < 250000; ++i) text += ":0\n";
    const auto image = parseIntelHex(bytesOf(text));
    ASSERT_EQ(image.diagnostics.size(), 250001u);  // and no end record
    EXPECT_EQ(image.diagnostics[0].line, 1);
    EXPECT_EQ(image.diagnostics[249999].line, 250000);
    EXPECT_EQ(hexDiagnosticText(image.diagnostics[249999]), "line 250000: non-hex digit in record; record skipped");
    // The missing end record is reported where the text stops, on the empty line after the last
    // line end.
    EXPECT_EQ(image.diagnostics.back().line, 250001);
}

TEST(IntelHex, StoreRefusesAMemoryOfTheWrongSize) {
    // The record holds 0x42 for address 0, which would fit into 16 bytes, so a zero there shows
    // that nothing was stored at all.
    const auto image = parseIntelHex(bytesOf(":0100000042BD\n"));
    std::vector<uint8_t> small(16, 0);
    storeIntelHex(image, small);
    EXPECT_EQ(small[0], 0);
}

}  // namespace
}  // namespace vexo
