// Tape files built in memory: a tape header, a wave part encoding bytes as
// high-run lengths, a Z80 routine reading those bytes through port E1 and the
// .mtw file holding both. Shared by the boot, formats and media tests and tape-bench; no GTest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::test {

// A tape header in file order.
inline std::vector<uint8_t> tapeHeaderBytes(uint8_t attribute, uint16_t size, uint16_t load, uint16_t exec) {
    std::vector<uint8_t> h(128, 0);
    h[0] = attribute;
    const char name[] = "TEST\r";
    std::copy(name, name + 5, h.begin() + 1);
    h[0x12] = static_cast<uint8_t>(size);
    h[0x13] = static_cast<uint8_t>(size >> 8);
    h[0x14] = static_cast<uint8_t>(load);
    h[0x15] = static_cast<uint8_t>(load >> 8);
    h[0x16] = static_cast<uint8_t>(exec);
    h[0x17] = static_cast<uint8_t>(exec >> 8);
    return h;
}

// One bit as samples: a high run (2 samples for 0, 6 for 1) and 3 low samples.
inline void appendBit(std::vector<uint8_t>& wave, bool one) {
    wave.insert(wave.end(), one ? 6 : 2, 0xF0);
    wave.insert(wave.end(), 3, 0x10);
}

// Bytes as wave samples, most significant bit first, between low leaders.
inline std::vector<uint8_t> encode(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> wave(20, 0x10);  // leader: low
    for (uint8_t byte : data) {
        for (int bit = 7; bit >= 0; --bit) appendBit(wave, (byte >> bit) & 1);
    }
    wave.insert(wave.end(), 20, 0x10);
    return wave;
}

// Starts the deck, reads `count` bytes from the tape to `dest` and halts. A
// bit is the length of the high level: sampled about 590 T-states after it
// starts (bit 0 lasts 333, bit 1 1000 at pitch 60).
inline std::vector<uint8_t> readerProgram(uint16_t dest, uint16_t count) {
    return {
        0x3E, 0xFB, 0xD3, 0xE0,                     // LD A,FBh ; OUT (E0h),A   play
        0x21, uint8_t(dest), uint8_t(dest >> 8),    // LD HL,dest
        0x11, uint8_t(count), uint8_t(count >> 8),  // LD DE,count
        // byte: (0x000A)
        0x0E, 0x01,  // LD C,1 (marker bit)
        // bit: (0x000C)
        0xDB, 0xE1, 0xE6, 0x40, 0x20, 0xFA,  // wait high: IN A,(E1h); AND 40h; JR NZ,bit
        0x06, 0x2D,                          // LD B,45
        0x10, 0xFE,                          // DJNZ $
        0xDB, 0xE1, 0xE6, 0x40,              // IN A,(E1h); AND 40h
        0xD6, 0x01,                          // SUB 1: carry when still high (a 1)
        0xCB, 0x11,                          // RL C
        0xF5,                                // PUSH AF (keep the carry out of C)
        // wait low: (0x001F)
        0xDB, 0xE1, 0xE6, 0x40, 0x28, 0xFA,  // IN A,(E1h); AND 40h; JR Z,wait low
        0xF1,                                // POP AF
        0x30, 0xE4,                          // JR NC,bit (marker not out yet)
        0x71, 0x23, 0x1B,                    // LD (HL),C; INC HL; DEC DE
        0x7A, 0xB3, 0x20, 0xDB,              // LD A,D; OR E; JR NZ,byte
        0x76,                                // HALT
    };
}

// Pseudo-random bytes, the same for the same size.
inline std::vector<uint8_t> testData(std::size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

// A tape file with wave (.mtw): header, the program loaded at 0 and run, then
// the data as wave samples.
inline std::vector<uint8_t> waveTapeFile(const std::vector<uint8_t>& program, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> header = tapeHeaderBytes(0, static_cast<uint16_t>(program.size()), 0, 0);
    const auto wave = encode(data);
    std::vector<uint8_t> bytes(header.size() + program.size() + wave.size());
    auto at = std::copy(header.begin(), header.end(), bytes.begin());
    at = std::copy(program.begin(), program.end(), at);
    std::copy(wave.begin(), wave.end(), at);
    return bytes;
}

}  // namespace vexo::test
