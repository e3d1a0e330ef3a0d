// Flag rules shared by every instruction routine, and their lookup tables,
// built at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/processor.h"

namespace vexo {

namespace flag_tables {

// 1 where the byte has an even number of set bits.
constexpr std::array<uint8_t, 256> parity() {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned ones = 0;
        for (unsigned b = v; b; b >>= 1) ones += b & 1;
        t[v] = (ones % 2 == 0) ? 1 : 0;
    }
    return t;
}

// S, Z, Y, X of a byte, with P/V = parity when WithParity.
template <bool WithParity>
constexpr std::array<uint8_t, 256> signZeroYX() {
    const std::array<uint8_t, 256> even = parity();
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        uint8_t f = static_cast<uint8_t>(v & (flagS | flagY | flagX));
        if (v == 0) f |= flagZ;
        if (WithParity && even[v]) f |= flagP;
        t[v] = f;
    }
    return t;
}

}  // namespace flag_tables

inline constexpr std::array<uint8_t, 256> parityTable = flag_tables::parity();
inline constexpr std::array<uint8_t, 256> szyxTable = flag_tables::signZeroYX<false>();
inline constexpr std::array<uint8_t, 256> szyxpTable = flag_tables::signZeroYX<true>();

namespace alu {

template <class S>
inline void add8(S& s, uint8_t v, uint8_t carry) {
    const unsigned a = s.A;
    const unsigned r = a + v + carry;
    const uint8_t res = static_cast<uint8_t>(r);
    uint8_t f = szyxTable[res];
    if (((a & 0x0F) + (v & 0x0F) + carry) & 0x10) f |= flagH;
    if ((~(a ^ v) & (a ^ res)) & 0x80) f |= flagP;
    if (r & 0x100) f |= flagC;
    s.A = res;
    s.F = f;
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

template <class S>
inline void sub8(S& s, uint8_t v, uint8_t carry) {
    uint8_t f;
    s.A = subFlags(s.A, v, carry, f);
    s.F = f;
}

template <class S>
inline void cp8(S& s, uint8_t v) {
    uint8_t f;
    subFlags(s.A, v, 0, f);
    s.F = static_cast<uint8_t>((f & ~(flagY | flagX)) | (v & (flagY | flagX)));
}

template <class S>
inline void and8(S& s, uint8_t v) {
    s.A &= v;
    s.F = static_cast<uint8_t>(szyxpTable[s.A] | flagH);
}
template <class S>
inline void or8(S& s, uint8_t v) {
    s.A |= v;
    s.F = szyxpTable[s.A];
}
template <class S>
inline void xor8(S& s, uint8_t v) {
    s.A ^= v;
    s.F = szyxpTable[s.A];
}

// The eight accumulator operations by bits 5..3 of the opcode.
template <int Op, class S>
inline void accumulatorOp(S& s, uint8_t v) {
    if constexpr (Op == 0)
        add8(s, v, 0);
    else if constexpr (Op == 1)
        add8(s, v, s.F & flagC);
    else if constexpr (Op == 2)
        sub8(s, v, 0);
    else if constexpr (Op == 3)
        sub8(s, v, s.F & flagC);
    else if constexpr (Op == 4)
        and8(s, v);
    else if constexpr (Op == 5)
        xor8(s, v);
    else if constexpr (Op == 6)
        or8(s, v);
    else
        cp8(s, v);
}

template <class S>
inline uint8_t inc8(S& s, uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v + 1);
    uint8_t f = static_cast<uint8_t>(szyxTable[r] | (s.F & flagC));
    if ((r & 0x0F) == 0) f |= flagH;
    if (r == 0x80) f |= flagP;
    s.F = f;
    return r;
}

template <class S>
inline uint8_t dec8(S& s, uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v - 1);
    uint8_t f = static_cast<uint8_t>(szyxTable[r] | (s.F & flagC) | flagN);
    if ((r & 0x0F) == 0x0F) f |= flagH;
    if (r == 0x7F) f |= flagP;
    s.F = f;
    return r;
}

// ADD HL/IX/IY, w: S, Z, P/V kept.
template <class S>
inline uint16_t add16(S& s, uint16_t a, uint16_t w) {
    const uint32_t r = static_cast<uint32_t>(a) + w;
    uint8_t f = static_cast<uint8_t>(s.F & (flagS | flagZ | flagP));
    if (((a & 0x0FFF) + (w & 0x0FFF)) & 0x1000) f |= flagH;
    if (r & 0x10000) f |= flagC;
    f |= static_cast<uint8_t>((r >> 8) & (flagY | flagX));
    s.F = f;
    return static_cast<uint16_t>(r);
}

template <class S>
inline uint16_t adc16(S& s, uint16_t a, uint16_t w) {
    const unsigned c = s.F & flagC;
    const uint32_t r = static_cast<uint32_t>(a) + w + c;
    const uint16_t res = static_cast<uint16_t>(r);
    uint8_t f = static_cast<uint8_t>((res >> 8) & (flagS | flagY | flagX));
    if (res == 0) f |= flagZ;
    if (((a & 0x0FFF) + (w & 0x0FFF) + c) & 0x1000) f |= flagH;
    if ((~(a ^ w) & (a ^ res)) & 0x8000) f |= flagP;
    if (r & 0x10000) f |= flagC;
    s.F = f;
    return res;
}

template <class S>
inline uint16_t sbc16(S& s, uint16_t a, uint16_t w) {
    const unsigned c = s.F & flagC;
    const uint32_t r = static_cast<uint32_t>(a) - w - c;
    const uint16_t res = static_cast<uint16_t>(r);
    uint8_t f = static_cast<uint8_t>(((res >> 8) & (flagS | flagY | flagX)) | flagN);
    if (res == 0) f |= flagZ;
    if ((static_cast<int>(a & 0x0FFF) - static_cast<int>(w & 0x0FFF) - static_cast<int>(c)) < 0) f |= flagH;
    if (((a ^ w) & (a ^ res)) & 0x8000) f |= flagP;
    if (r & 0x10000) f |= flagC;
    s.F = f;
    return res;
}

// CB-group rotates and shifts by bits 5..3: RLC RRC RL RR SLA SRA SLL SRL.
template <int Op, class S>
inline uint8_t shiftOp(S& s, uint8_t v) {
    uint8_t r, c;
    if constexpr (Op == 0) {
        c = v >> 7;
        r = static_cast<uint8_t>((v << 1) | c);
    } else if constexpr (Op == 1) {
        c = v & 1;
        r = static_cast<uint8_t>((v >> 1) | (c << 7));
    } else if constexpr (Op == 2) {
        c = v >> 7;
        r = static_cast<uint8_t>((v << 1) | (s.F & flagC));
    } else if constexpr (Op == 3) {
        c = v & 1;
        r = static_cast<uint8_t>((v >> 1) | ((s.F & flagC) << 7));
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
    s.F = static_cast<uint8_t>(szyxpTable[r] | c);
    return r;
}

// BIT b: Z = P/V = bit clear; S from (v AND mask); H = 1; C kept. Y and X
// come from yx: the register itself for a register, the high byte of WZ for
// a memory operand.
template <int Bit, class S>
inline void bitTest(S& s, uint8_t v, uint8_t yx) {
    const uint8_t m = static_cast<uint8_t>(v & (1u << Bit));
    uint8_t f = static_cast<uint8_t>((m & flagS) | (yx & (flagY | flagX)) | flagH | (s.F & flagC));
    if (m == 0) f |= flagZ | flagP;
    s.F = f;
}
template <int Bit, class S>
inline void bitTest(S& s, uint8_t v) {
    bitTest<Bit>(s, v, v);
}

// DAA: adds (N clear) or subtracts (N set) 06h when H is set or the low
// digit is above 9, and 60h when C is set or A is above 99h, which also sets
// C. H: for an addition, the low digit was above 9; for a subtraction, H
// was set and the low digit below 6. N kept; S, Z, Y, X, P/V from the result.
template <class S>
inline void decimalAdjust(S& s) {
    const uint8_t a = s.A, f = s.F, low = a & 0x0F;
    uint8_t diff = (f & flagH) || low > 9 ? 0x06 : 0x00;
    uint8_t carry = f & flagC;
    if (carry || a > 0x99) {
        diff |= 0x60;
        carry = flagC;
    }
    const bool subtract = f & flagN;
    const uint8_t r = static_cast<uint8_t>(subtract ? a - diff : a + diff);
    const bool half = subtract ? (f & flagH) && low < 6 : low > 9;
    s.A = r;
    s.F = static_cast<uint8_t>(szyxpTable[r] | (half ? flagH : 0) | (f & flagN) | carry);
}

}  // namespace alu
}  // namespace vexo
