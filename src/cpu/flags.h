// Flag rules shared by every instruction routine, and the two lookup tables
// (parityTable, daaTable) that initProcessor builds once.
#pragma once

#include <cstdint>

#include "cpu/processor.h"

namespace vexo {

extern uint8_t parityTable[256];
extern uint32_t daaTable[2048];
// S, Z, Y, X of a byte, and the same with P/V = parity: derived from parityTable.
extern uint8_t szyxTable[256];
extern uint8_t szyxpTable[256];

void buildFlagTables();

namespace alu {

inline void add8(uint8_t v, uint8_t carry) {
    const unsigned a = cpu.A;
    const unsigned r = a + v + carry;
    const uint8_t res = static_cast<uint8_t>(r);
    uint8_t f = szyxTable[res];
    if (((a & 0x0F) + (v & 0x0F) + carry) & 0x10) f |= flagH;
    if ((~(a ^ v) & (a ^ res)) & 0x80) f |= flagP;
    if (r & 0x100) f |= flagC;
    cpu.A = res;
    cpu.F = f;
}

// Subtraction flags of a - v - carry; returns the 8-bit result.
inline uint8_t subFlags(uint8_t a, uint8_t v, uint8_t carry, uint8_t& f) {
    const unsigned r = static_cast<unsigned>(a) - v - carry;
    const uint8_t res = static_cast<uint8_t>(r);
    f = static_cast<uint8_t>(szyxTable[res] | flagN);
    if ((static_cast<int>(a & 0x0F) - static_cast<int>(v & 0x0F) - carry) < 0) f |= flagH;
    if (((a ^ v) & (a ^ res)) & 0x80) f |= flagP;
    if (r & 0x100) f |= flagC;
    return res;
}

inline void sub8(uint8_t v, uint8_t carry) {
    uint8_t f;
    cpu.A = subFlags(cpu.A, v, carry, f);
    cpu.F = f;
}

inline void cp8(uint8_t v) {
    uint8_t f;
    subFlags(cpu.A, v, 0, f);
    cpu.F = static_cast<uint8_t>((f & ~(flagY | flagX)) | (v & (flagY | flagX)));
}

inline void and8(uint8_t v) {
    cpu.A &= v;
    cpu.F = static_cast<uint8_t>(szyxpTable[cpu.A] | flagH);
}
inline void or8(uint8_t v) {
    cpu.A |= v;
    cpu.F = szyxpTable[cpu.A];
}
inline void xor8(uint8_t v) {
    cpu.A ^= v;
    cpu.F = szyxpTable[cpu.A];
}

// The eight accumulator operations by bits 5..3 of the opcode.
template <int Op>
inline void accumulatorOp(uint8_t v) {
    if constexpr (Op == 0)
        add8(v, 0);
    else if constexpr (Op == 1)
        add8(v, cpu.F & flagC);
    else if constexpr (Op == 2)
        sub8(v, 0);
    else if constexpr (Op == 3)
        sub8(v, cpu.F & flagC);
    else if constexpr (Op == 4)
        and8(v);
    else if constexpr (Op == 5)
        xor8(v);
    else if constexpr (Op == 6)
        or8(v);
    else
        cp8(v);
}

inline uint8_t inc8(uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v + 1);
    uint8_t f = static_cast<uint8_t>(szyxTable[r] | (cpu.F & flagC));
    if ((r & 0x0F) == 0) f |= flagH;
    if (r == 0x80) f |= flagP;
    cpu.F = f;
    return r;
}

inline uint8_t dec8(uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v - 1);
    uint8_t f = static_cast<uint8_t>(szyxTable[r] | (cpu.F & flagC) | flagN);
    if ((r & 0x0F) == 0x0F) f |= flagH;
    if (r == 0x7F) f |= flagP;
    cpu.F = f;
    return r;
}

// ADD HL/IX/IY, w: S, Z, P/V kept.
inline uint16_t add16(uint16_t a, uint16_t w) {
    const uint32_t r = static_cast<uint32_t>(a) + w;
    uint8_t f = static_cast<uint8_t>(cpu.F & (flagS | flagZ | flagP));
    if (((a & 0x0FFF) + (w & 0x0FFF)) & 0x1000) f |= flagH;
    if (r & 0x10000) f |= flagC;
    f |= static_cast<uint8_t>((r >> 8) & (flagY | flagX));
    cpu.F = f;
    return static_cast<uint16_t>(r);
}

inline uint16_t adc16(uint16_t a, uint16_t w) {
    const unsigned c = cpu.F & flagC;
    const uint32_t r = static_cast<uint32_t>(a) + w + c;
    const uint16_t res = static_cast<uint16_t>(r);
    uint8_t f = static_cast<uint8_t>((res >> 8) & (flagS | flagY | flagX));
    if (res == 0) f |= flagZ;
    if (((a & 0x0FFF) + (w & 0x0FFF) + c) & 0x1000) f |= flagH;
    if ((~(a ^ w) & (a ^ res)) & 0x8000) f |= flagP;
    if (r & 0x10000) f |= flagC;
    cpu.F = f;
    return res;
}

inline uint16_t sbc16(uint16_t a, uint16_t w) {
    const unsigned c = cpu.F & flagC;
    const uint32_t r = static_cast<uint32_t>(a) - w - c;
    const uint16_t res = static_cast<uint16_t>(r);
    uint8_t f = static_cast<uint8_t>(((res >> 8) & (flagS | flagY | flagX)) | flagN);
    if (res == 0) f |= flagZ;
    if ((static_cast<int>(a & 0x0FFF) - static_cast<int>(w & 0x0FFF) - static_cast<int>(c)) < 0) f |= flagH;
    if (((a ^ w) & (a ^ res)) & 0x8000) f |= flagP;
    if (r & 0x10000) f |= flagC;
    cpu.F = f;
    return res;
}

// CB-group rotates and shifts by bits 5..3: RLC RRC RL RR SLA SRA SLL SRL.
template <int Op>
inline uint8_t shiftOp(uint8_t v) {
    uint8_t r, c;
    if constexpr (Op == 0) {
        c = v >> 7;
        r = static_cast<uint8_t>((v << 1) | c);
    } else if constexpr (Op == 1) {
        c = v & 1;
        r = static_cast<uint8_t>((v >> 1) | (c << 7));
    } else if constexpr (Op == 2) {
        c = v >> 7;
        r = static_cast<uint8_t>((v << 1) | (cpu.F & flagC));
    } else if constexpr (Op == 3) {
        c = v & 1;
        r = static_cast<uint8_t>((v >> 1) | ((cpu.F & flagC) << 7));
    } else if constexpr (Op == 4) {
        c = v >> 7;
        r = static_cast<uint8_t>(v << 1);
    } else if constexpr (Op == 5) {
        c = v & 1;
        r = static_cast<uint8_t>((v >> 1) | (v & 0x80));
    } else if constexpr (Op == 6) {
        c = v >> 7;
        r = static_cast<uint8_t>((v << 1) | 1);
    } else {
        c = v & 1;
        r = static_cast<uint8_t>(v >> 1);
    }
    cpu.F = static_cast<uint8_t>(szyxpTable[r] | c);
    return r;
}

// BIT b: Z = P/V = bit clear; S, Y, X from (v AND mask); H = 1; C kept.
template <int Bit>
inline void bitTest(uint8_t v) {
    const uint8_t m = static_cast<uint8_t>(v & (1u << Bit));
    uint8_t f = static_cast<uint8_t>((m & (flagS | flagY | flagX)) | flagH | (cpu.F & flagC));
    if (m == 0) f |= flagZ | flagP;
    cpu.F = f;
}

}  // namespace alu
}  // namespace vexo
