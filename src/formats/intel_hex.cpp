// Intel HEX decoder: records in, data to place and diagnostics out.
#include "formats/intel_hex.h"

#include <algorithm>
#include <cstdio>

namespace vexo {

namespace {

// Returns -1 for a character that is no hex digit, a value outside 0 to 15, so callers test for a
// negative result. For 'b' the sum is 98 - 97 + 10 = 11.
int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads hex digit pairs from a position, remembering where it stopped.
class PairReader {
public:
    PairReader(std::span<const uint8_t> text, std::size_t position) : text_(text), position_(position) {}

    enum class Status { ok, end, notHex };

    // Sets value only on ok. After a failure position() tells the caller where to go on scanning,
    // so each failing path leaves it at a chosen place.
    Status read(uint8_t& value) {
        // A single character left over cannot make a pair, so it counts as the end whatever it is.
        // Moving to the end of the text makes the next search for ':' find nothing.
        if (position_ + 2 > text_.size()) {
            position_ = text_.size();
            return Status::end;
        }
        const int high = hexValue(text_[position_]);
        // The position stays on the bad character, so a ':' there can still open the next record.
        if (high < 0) return Status::notHex;
        const int low = hexValue(text_[position_ + 1]);
        if (low < 0) {
            ++position_;  // resume at the bad character
            return Status::notHex;
        }
        // The digits '3' and 'A' give 3 << 4 | 10 = 0x3A.
        value = static_cast<uint8_t>(high << 4 | low);
        position_ += 2;
        return Status::ok;
    }

    std::size_t position() const { return position_; }

private:
    std::span<const uint8_t> text_;
    std::size_t position_;
};

// Line numbers of offsets met in increasing order: each call counts only the
// line ends since the previous one (a recount from the start would make a
// file of many damaged records quadratic).
class LineCounter {
public:
    explicit LineCounter(std::span<const uint8_t> text) : text_(text) {}

    // Adds the line ends between the previous offset and this one; a repeated offset counts an
    // empty range, so two diagnostics for one record get the same line. A '\n' at the offset
    // itself is not counted, as it belongs to the line it ends.
    int lineOf(std::size_t offset) {
        offset = std::min(offset, text_.size());
        // The running count cannot go backwards, so a smaller offset restarts it from the first
        // line.
        if (offset < counted_) {
            counted_ = 0;
            line_ = 1;
        }
        line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                             text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        counted_ = offset;
        return line_;
    }

private:
    std::span<const uint8_t> text_;
    std::size_t counted_ = 0;
    int line_ = 1;
};

// The counter is passed by reference because its count carries over from one diagnostic to the
// next.
void report(IntelHexImage& image, LineCounter& lines, HexProblem problem, std::size_t offset, uint8_t given = 0,
            uint8_t expected = 0) {
    image.diagnostics.push_back({problem, offset, lines.lineOf(offset), given, expected});
}

// The mask limits the text to two digits, so "0x" plus digits and the terminating zero take 5 of
// the 8 bytes.
std::string hexByte(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFF);
    return buffer;
}

}  // namespace

IntelHexImage parseIntelHex(std::span<const uint8_t> bytes) {
    IntelHexImage image;
    // The view is cut here, but the size of bytes is kept for the check after the loop that
    // reports the cut.
    const std::span<const uint8_t> text = bytes.first(std::min(bytes.size(), intelHexMaxFileSize));
    LineCounter lines(text);
    std::size_t position = 0;
    while (true) {
        const auto colon = std::find(text.begin() + static_cast<std::ptrdiff_t>(position), text.end(), ':');
        if (colon == text.end()) break;
        const std::size_t start = static_cast<std::size_t>(colon - text.begin());
        // Reading starts behind the ':', so every pass moves position forward, even when the first
        // digit is bad, and the loop ends.
        PairReader reader(text, start + 1);

        // Count, address (high, low), type, then the data bytes.
        uint8_t head[4] = {};
        auto status = PairReader::Status::ok;
        for (uint8_t& field : head) {
            status = reader.read(field);
            // Leaves only the inner loop; status carries the reason to the checks below, which
            // must run before the record is used.
            if (status != PairReader::Status::ok) break;
        }
        HexRecord record;
        record.offset = start;
        if (status == PairReader::Status::ok) {
            record.address = static_cast<uint16_t>(head[1] << 8 | head[2]);
            record.type = head[3];
            // The count is one byte, so a damaged record can ask for 255 bytes at most. A count of
            // 0 leaves status at ok and the data empty.
            record.data.resize(head[0]);
            for (uint8_t& value : record.data) {
                status = reader.read(value);
                if (status != PairReader::Status::ok) break;
            }
        }
        if (status == PairReader::Status::end) {
            report(image, lines, HexProblem::truncatedRecord, start);
            position = reader.position();
            continue;
        }
        // In ":10:..." the second ':' is the bad character, so the next search starts a new record
        // there.
        if (status == PairReader::Status::notHex) {
            report(image, lines, HexProblem::malformedRecord, start);
            position = reader.position();
            continue;
        }

        // Checksum: the two's complement of the sum of every byte before it.
        unsigned sum = head[0] + head[1] + head[2] + head[3];
        for (uint8_t value : record.data) sum += value;
        // Negating an unsigned sum wraps, and the cast keeps its low byte: the record 00 00 00 01
        // sums to 1 and expects 0xFF.
        const uint8_t expected = static_cast<uint8_t>(-sum);
        uint8_t given = 0;
        // A failed checksum read may move the reader to the end of the text. Going back to this
        // position lets a lone ':' there still be found as a record.
        const std::size_t afterData = reader.position();
        if (reader.read(given) == PairReader::Status::ok) {
            if (given != expected) {
                report(image, lines, HexProblem::badChecksum, start, given, expected);
            }
            position = reader.position();
        } else {
            report(image, lines, HexProblem::missingChecksum, start);
            position = afterData;
        }

        // Tested after the checksum, so an end record with a wrong one is reported and still ends
        // the file. Its data is not stored, and text behind it is not scanned.
        if (record.type == intelHexEndRecord) {
            image.endRecordSeen = true;
            break;
        }
        // Address 0xFFFE with 2 bytes gives exactly 0x10000 and fits; a third byte would wrap. The
        // record is kept either way.
        if (record.address + record.data.size() > 0x10000) {
            report(image, lines, HexProblem::addressWrapped, start);
        }
        image.records.push_back(std::move(record));
    }
    if (bytes.size() > intelHexMaxFileSize) {
        report(image, lines, HexProblem::fileTruncated, intelHexMaxFileSize);
    }
    if (!image.endRecordSeen) {
        report(image, lines, HexProblem::noEndRecord, text.size());
    }
    return image;
}

namespace {

std::string problemText(const HexDiagnostic& diagnostic) {
    switch (diagnostic.problem) {
        case HexProblem::badChecksum:
            return "checksum mismatch (" + hexByte(diagnostic.given) + " given, " + hexByte(diagnostic.expected) +
                   " expected)";
        case HexProblem::missingChecksum:
            return "checksum missing";
        case HexProblem::malformedRecord:
            return "non-hex digit in record; record skipped";
        case HexProblem::truncatedRecord:
            return "record cut short by the end of the file";
        case HexProblem::addressWrapped:
            return "data runs past 0xFFFF and wraps to 0x0000";
        case HexProblem::noEndRecord:
            return "no end record (type 01)";
        case HexProblem::fileTruncated:
            return "file longer than 1 MB; the rest is not read";
    }
    return "unknown problem";
}

}  // namespace

std::string hexDiagnosticText(const HexDiagnostic& diagnostic) {
    return "line " + std::to_string(diagnostic.line) + ": " + problemText(diagnostic);
}

void storeIntelHex(const IntelHexImage& image, std::span<uint8_t> memory) {
    // With exactly 0x10000 bytes every uint16_t is a valid index, so the loop needs no range
    // check. Any other size leaves the memory untouched.
    if (memory.size() != 0x10000) return;
    for (const HexRecord& record : image.records) {
        uint16_t address = record.address;
        for (uint8_t value : record.data) {
            // Two bytes at 0xFFFF go to 0xFFFF and then 0x0000.
            memory[address++] = value;  // uint16_t wraps at 0x10000
        }
    }
}

}  // namespace vexo
