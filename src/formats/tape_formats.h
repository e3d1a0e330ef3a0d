// Program and tape file formats: memory images (.dat), tape files (.mzt),
// tape files with wave (.mtw) and direct tape images (.mti).
//
// Each parser takes the whole file and says what the loader places in main
// RAM, where the processor starts, and what the tape deck plays. Spans in the
// results point into the caller's bytes.
//
// Tape header (128 bytes, little-endian):
//   0x00 attribute (0x01 machine-code program)   0x01 name, 17 bytes (ended by 0x0D)
//   0x12 program size n    0x14 load address    0x16 execution address
//   0x18 comment, 104 bytes; in a .mtw file 0x20 = 0x36 marks 0x21 pitch, 0x22 threshold
//   0x80 the program, n bytes; a .mtw file carries its tape samples behind it.
//
// Placement: a machine-code program (attribute 0x01) loaded at 0x8000 or
// 0x0000 is a boot program: the boot ROM loads it at the start of RAM, which
// it sees at 0x8000 during the boot, and starts it at 0x0000. Any other
// machine-code program goes to its load address and starts at its execution
// address, so programs made for a monitor run; every other file goes to
// 0x0000 and starts there. A file shorter than its size field gives what is
// there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/parse_result.h"

namespace vexo {

inline constexpr std::size_t tapeHeaderSize = 128;
inline constexpr std::size_t tapeNameSize = 17;
inline constexpr std::size_t tapeCommentSize = 104;
inline constexpr std::size_t memoryImageMaxSize = 65536;
inline constexpr uint8_t tapeAttributeMachineCode = 0x01;
inline constexpr uint16_t bootProgramLoadAddress = 0x8000;
inline constexpr uint8_t tapeSettingsMark = 0x36;  // '6'
inline constexpr uint8_t defaultTapePitch = 60;
inline constexpr uint8_t defaultTapeThreshold = 138;

// Offsets of the tape header fields.
inline constexpr std::size_t tapeAttributeOffset = 0x00;
inline constexpr std::size_t tapeNameOffset = 0x01;
inline constexpr std::size_t tapeSizeOffset = 0x12;
inline constexpr std::size_t tapeLoadOffset = 0x14;
inline constexpr std::size_t tapeExecOffset = 0x16;
inline constexpr std::size_t tapeCommentOffset = 0x18;
inline constexpr std::size_t waveSettingsOffset = 0x20;  // mark, pitch, threshold

struct TapeHeader {
    uint8_t attribute = 0;
    std::array<uint8_t, tapeNameSize> name{};
    uint16_t programSize = 0;
    uint16_t loadAddress = 0;
    uint16_t execAddress = 0;
    std::array<uint8_t, tapeCommentSize> comment{};
};

// Pitch (samples per 10000 T-states) and level threshold of the tape deck.
struct TapeSettings {
    uint8_t pitch = defaultTapePitch;
    uint8_t threshold = defaultTapeThreshold;
    bool operator==(const TapeSettings&) const = default;
};

// A memory image: bytes for main RAM from 0x0000.
struct MemoryImage {
    std::span<const uint8_t> program;  // at most 65536 bytes
};

// A tape file or a tape file with wave, ready to load.
struct TapeProgram {
    TapeHeader header;
    std::span<const uint8_t> program;  // bytes to place; may be fewer than header.programSize
    uint16_t loadAddress = 0;          // main RAM address of program[0]
    uint16_t startAddress = 0;         // where the processor starts
    bool usesHeaderAddresses = false;  // placed by the header's load and execution addresses
    // Tape files with wave only:
    std::optional<TapeSettings> tapeSettings;  // present when the header carries them
    std::size_t tapeOffset = 0;                // file offset where the tape samples start
    std::span<const uint8_t> tapeSamples;      // the samples from tapeOffset to the end
};

// A direct tape image: the whole file is tape samples.
struct DirectTapeImage {
    std::span<const uint8_t> tapeSamples;
    TapeSettings tapeSettings;  // from bytes 1 and 2 when byte 0 is 0x36, else the defaults
    bool settingsFromFile = false;
};

// Reads the 128-byte header; an error when the bytes are fewer.
ParseResult<TapeHeader> parseTapeHeader(std::span<const uint8_t> bytes);

// Writes a header in file order (for tools and tests).
std::array<uint8_t, tapeHeaderSize> writeTapeHeader(const TapeHeader& header);

// The header's name: bytes up to the first 0x0D or 0x00, as they are.
std::string tapeFileName(const TapeHeader& header);

// Where a header's program goes and where it starts (the placement rule above).
bool usesHeaderAddresses(const TapeHeader& header);
// A machine-code program loaded at 0x8000 or 0x0000: placed at 0x0000 and started there.
bool isBootProgram(const TapeHeader& header);

// Parsers. A memory image never fails; tape files fail only on a short header.
MemoryImage parseMemoryImage(std::span<const uint8_t> bytes);
ParseResult<TapeProgram> parseTapeFile(std::span<const uint8_t> bytes);
ParseResult<TapeProgram> parseTapeFileWithWave(std::span<const uint8_t> bytes);
DirectTapeImage parseDirectTapeImage(std::span<const uint8_t> bytes);

}  // namespace vexo
