// The Z80 tape programs the media tests run (programs/*.asm, assembled at
// build time with the sample routines of samples/tapeloader) and the tape
// files they read and write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/tape_formats.h"
#include "tape_builders.h"

namespace vexo::test {

// tapeload.bin: reads one file through the tape port and halts.
constexpr uint16_t statusAddress = 0x0F80;  // its result: 0 when both blocks passed
constexpr uint16_t headerAddress = 0x0F00;  // the header it read
// tapesave.bin: writes the file whose header is at saveHeaderAddress and halts.
constexpr uint16_t saveHeaderAddress = 0x0F00;
constexpr uint16_t saveCopiesAddress = 0x0F94;  // 1 or 2 copies of each block
constexpr uint16_t saveResultAddress = 0x0F8F;  // 0 written, 1 write-protected

inline std::vector<uint8_t> program(const char* name) {
    std::ifstream in(std::string(MEDIA_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A machine-code tape file: header (name padded with 0Dh) and data.
inline std::vector<uint8_t> tapeFile(const char* name, uint16_t load, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = tapeHeaderBytes(0x01, static_cast<uint16_t>(data.size()), load, 0);
    std::fill(bytes.begin() + 1, bytes.begin() + 18, 0x0D);
    for (int i = 0; name[i]; ++i) bytes[1 + i] = static_cast<uint8_t>(name[i]);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

}  // namespace vexo::test
