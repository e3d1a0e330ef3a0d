// Tape files built in memory: a tape header, a wave part encoding bytes as
// high-run lengths, a Z80 routine reading those bytes through port E1 and the
// .mtw file holding both. Shared by the media tests and tape-bench; no GTest.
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

// Reads `count` bytes of the cassette format from the tape to `dest` and
// halts: skips short cycles up to the first long one, then reads a byte of 8
// cycles behind each long start cycle. A cycle is timed from its rising edge
// (port B bit 6 going to 0): about 1000 T-states (250 us at 4 MHz) later a
// long cycle is still high, a short one already low.
inline std::vector<uint8_t> cassetteReaderProgram(uint16_t dest, uint16_t count) {
    std::vector<uint8_t> p = {
        0x31, 0x00,           0xF0,  // LD SP,F000h
        0x3E, 0xFB,           0xD3,
        0xE0,                                       // LD A,FBh ; OUT (E0h),A   play
        0x21, uint8_t(dest),  uint8_t(dest >> 8),   // LD HL,dest
        0x11, uint8_t(count), uint8_t(count >> 8),  // LD DE,count
    };
    const auto here = [&] { return static_cast<int>(p.size()); };
    const auto jr = [&](uint8_t op, int target) {
        p.push_back(op);
        p.push_back(static_cast<uint8_t>(target - (here() + 1)));
    };
    std::vector<std::size_t> calls;  // CALL cycle operands to fill in
    const auto callCycle = [&] {
        p.insert(p.end(), {0xCD, 0, 0});
        calls.push_back(p.size() - 2);
    };
    const int leader = here();
    callCycle();
    jr(0x30, leader);  // JR NC,leader: until the first long cycle
    const int byteStart = here();
    p.insert(p.end(), {0x0E, 0x01});  // LD C,1 (marker bit)
    const int bit = here();
    callCycle();
    p.insert(p.end(), {0xCB, 0x11});                    // RL C
    jr(0x30, bit);                                      // JR NC,bit (marker not out yet)
    p.insert(p.end(), {0x71, 0x23, 0x1B, 0x7A, 0xB3});  // LD (HL),C; INC HL; DEC DE; LD A,D; OR E
    p.insert(p.end(), {0x28, 0x05});                    // JR Z,done
    callCycle();                                        // the next start cycle
    jr(0x18, byteStart);
    p.push_back(0x76);  // done: HALT
    // cycle: carry set for a long cycle.
    const int cycle = here();
    p.insert(p.end(), {0xDB, 0xE1, 0xE6, 0x40});                    // IN A,(E1h); AND 40h
    jr(0x20, cycle);                                                // JR NZ: wait for the rising edge
    p.insert(p.end(), {0x06, 74, 0x10, 0xFE});                      // LD B,74 ; DJNZ $
    p.insert(p.end(), {0xDB, 0xE1, 0xE6, 0x40, 0xD6, 0x01, 0xF5});  // IN; AND 40h; SUB 1 (carry: still high); PUSH AF
    const int low = here();
    p.insert(p.end(), {0xDB, 0xE1, 0xE6, 0x40});  // wait for the low half
    jr(0x28, low);
    p.insert(p.end(), {0xF1, 0xC9});  // POP AF; RET
    for (std::size_t at : calls) {
        p[at] = static_cast<uint8_t>(cycle);
        p[at + 1] = static_cast<uint8_t>(cycle >> 8);
    }
    return p;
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
