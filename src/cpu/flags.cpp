/*
 * Fills four lookup tables by brute force over each byte value: parity, sign/zero flags with and
 * without parity, and the decimal adjustment. They hold zeros until buildFlagTables has run, so it
 * must come before the first lookup.
 */
#include "cpu/flags.h"

namespace vexo {

uint8_t parityTable[256];
// Indexed by A + 256 * k; the low byte is the adjusted A, and bit 8 is set when the correction
// includes 60h.
uint32_t daaTable[2048];
uint8_t szyxTable[256];
uint8_t szyxpTable[256];

namespace {

// The decimal adjustment of A for one k = H + 2C + 4N: tries the rows of
// that k in order; combinations no row names leave A as it is.
uint32_t adjust(unsigned a, unsigned k) {
    const unsigned hi = a >> 4, lo = a & 0x0F;
    auto in = [](unsigned x, unsigned from, unsigned to) { return x >= from && x <= to; };
    switch (k) {
        case 0:
            if (in(hi, 0, 8) && in(lo, 10, 15)) return a + 0x06;
            if (in(hi, 10, 15) && in(lo, 0, 9)) return a + 0x60;
            if (in(hi, 9, 15) && in(lo, 10, 15)) return a + 0x66;
            break;
        case 1:
            if (in(hi, 0, 9) && in(lo, 0, 3)) return a + 0x06;
            if (in(hi, 10, 15) && in(lo, 0, 3)) return a + 0x66;
            break;
        case 2:
            // Carry came in, so 100h is added to keep bit 8 set: 12h gives 172h.
            if (in(hi, 0, 2) && in(lo, 0, 9)) return a + 0x160;
            if (in(hi, 0, 2) && in(lo, 10, 15)) return a + 0x166;
            break;
        case 3:
            if (in(hi, 0, 3) && in(lo, 0, 3)) return a + 0x166;
            break;
        case 5:
            if (in(hi, 0, 8) && in(lo, 6, 15)) return a - 0x06;
            break;
        case 6:
            // Adding A0h subtracts 60h modulo 256 and still sets bit 8: 70h gives 110h.
            if (in(hi, 7, 15) && in(lo, 0, 9)) return a + 0xA0;
            break;
        case 7:
            if (in(hi, 6, 15) && in(lo, 6, 15)) return a + 0x9A;
            break;
        default:
            break;
    }
    return a;
}

}  // namespace

void buildFlagTables() {
    for (unsigned v = 0; v < 256; ++v) {
        unsigned ones = 0;
        for (unsigned b = v; b; b >>= 1) ones += b & 1;
        parityTable[v] = (ones % 2 == 0) ? 1 : 0;
        uint8_t f = static_cast<uint8_t>(v & (flagS | flagY | flagX));
        if (v == 0) f |= flagZ;
        szyxTable[v] = f;
        // Needs parityTable[v] from earlier in this pass; v = 0 has even parity, giving Z and P.
        szyxpTable[v] = static_cast<uint8_t>(f | (parityTable[v] ? flagP : 0));
    }
    for (unsigned k = 0; k < 8; ++k)
        for (unsigned a = 0; a < 256; ++a) daaTable[a + 256 * k] = adjust(a, k);
}

}  // namespace vexo
