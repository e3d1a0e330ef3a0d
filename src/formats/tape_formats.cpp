// Parsers of memory images, tape files and direct tape images.
#include "formats/tape_formats.h"

#include <algorithm>

#include "base/byte_order.h"

namespace vexo {

namespace {

// Header, program and placement, shared by both tape file kinds.
ParseResult<TapeProgram> parseProgramPart(std::span<const uint8_t> bytes) {
    auto header = parseTapeHeader(bytes);
    if (!header) {
        return header.error();
    }
    TapeProgram result;
    result.header = header.value();
    // Cannot wrap below zero: parseTapeHeader has already refused fewer than 128 bytes.
    const std::size_t available = bytes.size() - tapeHeaderSize;
    const std::size_t declared = result.header.programSize;
    std::size_t length = std::min(declared, available);
    result.usesHeaderAddresses = usesHeaderAddresses(result.header);
    // Without header addresses both fields keep their 0x0000 defaults. With them the length is
    // also capped at the top of memory: load address 0xC000 and size 0x5000 leave 0x4000 bytes.
    if (result.usesHeaderAddresses) {
        result.loadAddress = result.header.loadAddress;
        result.startAddress = result.header.execAddress;
        // A program never wraps round the top of memory onto 0x0000.
        length = std::min(length, memoryImageMaxSize - result.loadAddress);
    }
    // A view into the caller's bytes, so the file must outlive the result.
    result.program = bytes.subspan(tapeHeaderSize, length);
    // The tape goes on behind the program's declared end (or at the file's end).
    result.tapeOffset = std::min(tapeHeaderSize + declared, bytes.size());
    return result;
}

}  // namespace

// Checks the length alone; size and addresses are taken as they stand, so callers must compare
// programSize with the bytes they have.
ParseResult<TapeHeader> parseTapeHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < tapeHeaderSize) {
        return MediaError{"tape header truncated: " + std::to_string(bytes.size()) + " of 128 bytes", bytes.size()};
    }
    TapeHeader header;
    header.attribute = bytes[tapeAttributeOffset];
    std::copy_n(bytes.begin() + tapeNameOffset, tapeNameSize, header.name.begin());
    header.programSize = readLe16(bytes, tapeSizeOffset);
    header.loadAddress = readLe16(bytes, tapeLoadOffset);
    header.execAddress = readLe16(bytes, tapeExecOffset);
    std::copy_n(bytes.begin() + tapeCommentOffset, tapeCommentSize, header.comment.begin());
    return header;
}

// The fields cover all 128 bytes without a gap, so writing a parsed header gives back the bytes it
// was read from.
std::array<uint8_t, tapeHeaderSize> writeTapeHeader(const TapeHeader& header) {
    std::array<uint8_t, tapeHeaderSize> bytes{};
    bytes[tapeAttributeOffset] = header.attribute;
    std::copy(header.name.begin(), header.name.end(), bytes.begin() + tapeNameOffset);
    writeLe16(bytes, tapeSizeOffset, header.programSize);
    writeLe16(bytes, tapeLoadOffset, header.loadAddress);
    writeLe16(bytes, tapeExecOffset, header.execAddress);
    std::copy(header.comment.begin(), header.comment.end(), bytes.begin() + tapeCommentOffset);
    return bytes;
}

std::string tapeFileName(const TapeHeader& header) {
    std::string name;
    // Without a terminator all 17 bytes are taken.
    for (uint8_t byte : header.name) {
        if (byte == 0x0D || byte == 0x00) {
            break;
        }
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

// Load address 0x1200 with attribute 0x01 gives true; 0x8000 or another attribute gives false, and
// parseProgramPart then places the program at 0x0000.
bool usesHeaderAddresses(const TapeHeader& header) {
    return header.attribute == tapeAttributeMachineCode && !isBootProgram(header);
}

bool isBootProgram(const TapeHeader& header) {
    return header.attribute == tapeAttributeMachineCode &&
           (header.loadAddress == bootProgramLoadAddress || header.loadAddress == 0x0000);
}

// A longer file is cut to its first 65536 bytes; an empty one gives an empty span.
MemoryImage parseMemoryImage(std::span<const uint8_t> bytes) {
    return MemoryImage{bytes.first(std::min(bytes.size(), memoryImageMaxSize))};
}

ParseResult<TapeProgram> parseTapeFile(std::span<const uint8_t> bytes) {
    auto result = parseProgramPart(bytes);
    // parseProgramPart sets tapeOffset for both file kinds, so it is put back to its default here.
    if (result) {
        result.value().tapeOffset = 0;  // a tape file carries no tape
    }
    return result;
}

ParseResult<TapeProgram> parseTapeFileWithWave(std::span<const uint8_t> bytes) {
    auto result = parseProgramPart(bytes);
    if (!result) {
        return result;
    }
    TapeProgram& program = result.value();
    // The three settings bytes lie inside the header's comment field, so the 128 bytes already
    // checked cover them. Without the mark tapeSettings stays empty.
    if (bytes[waveSettingsOffset] == tapeSettingsMark) {
        program.tapeSettings = TapeSettings{bytes[waveSettingsOffset + 1], bytes[waveSettingsOffset + 2]};
    }
    // tapeOffset is capped at the file size, so a file ending with or inside its program gives an
    // empty span.
    program.tapeSamples = bytes.subspan(program.tapeOffset);
    return result;
}

DirectTapeImage parseDirectTapeImage(std::span<const uint8_t> bytes) {
    DirectTapeImage image;
    image.tapeSamples = bytes;
    // The settings bytes are samples too; they count only when all three exist.
    if (bytes.size() >= 3 && bytes[0] == tapeSettingsMark) {
        image.tapeSettings = TapeSettings{bytes[1], bytes[2]};
        image.settingsFromFile = true;
    }
    return image;
}

}  // namespace vexo
