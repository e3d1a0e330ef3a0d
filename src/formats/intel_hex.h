// Intel HEX program files (.hex).
//
// The text is a run of records, each starting at ':'; characters between
// records are skipped. A record is ':', a byte count n, a 16-bit address, a
// record type, n data bytes and a checksum, all as pairs of hex digits (either
// case). The data of every record type except 01 goes to main RAM from its
// address (types 02 and 04 included); type 01 ends the file. Only the first
// 1 MB of a file is read.
//
// Defined behaviour for bad input, reported as diagnostics, never a failure:
//   - a wrong or missing checksum: the data is stored all the same;
//   - a non-hex digit or the text ending inside the count, address, type or
//     data: the record is skipped, and scanning resumes at that character;
//   - data running past 0xFFFF wraps round to 0x0000, as the address bus does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexo {

inline constexpr std::size_t intelHexMaxFileSize = 0x100000;  // 1 MB
inline constexpr uint8_t intelHexEndRecord = 0x01;

enum class HexProblem {
    badChecksum,      // the checksum digits do not match; data stored
    missingChecksum,  // no checksum digits behind the data; data stored
    malformedRecord,  // a non-hex digit inside the record; record skipped
    truncatedRecord,  // the text ends inside the record; record skipped
    addressWrapped,   // data ran past 0xFFFF and wrapped to 0x0000
    noEndRecord,      // the text ended without a type 01 record
    fileTruncated,    // the text was longer than 1 MB; the rest was not read
};

// A diagnostic is a few numbers; its text is made only when it is shown (a
// damaged file can hold hundreds of thousands of them).
struct HexDiagnostic {
    HexProblem problem;
    std::size_t offset = 0;  // byte offset of the record's ':' (or of the cut)
    int line = 1;            // 1-based line of that offset
    uint8_t given = 0;       // badChecksum: the checksum in the file
    uint8_t expected = 0;    // badChecksum: the checksum the record's bytes make
};

// The diagnostic as text, e.g. "line 3: checksum mismatch (0x12 given, 0x34 expected)".
std::string hexDiagnosticText(const HexDiagnostic& diagnostic);

// A record whose data goes to memory.
struct HexRecord {
    std::size_t offset = 0;  // byte offset of its ':'
    uint8_t type = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

struct IntelHexImage {
    std::vector<HexRecord> records;  // in file order; later records overwrite earlier ones
    std::vector<HexDiagnostic> diagnostics;
    bool endRecordSeen = false;
};

// Decodes a whole file's bytes.
IntelHexImage parseIntelHex(std::span<const uint8_t> bytes);

// Stores the records' data into a 64 KB memory, wrapping at 0x10000.
// memory.size() must be 65536.
void storeIntelHex(const IntelHexImage& image, std::span<uint8_t> memory);

}  // namespace vexo
