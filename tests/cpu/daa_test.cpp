// DAA on every A with every N, H and C, against the tables of Sean Young,
// "The Undocumented Z80 Documented" (v0.91, 2005), section 4.7: the value
// added or subtracted by C, the high digit, H and the low digit; the new C
// by C and the two digits; the new H by N, H and the low digit. S, Z, Y, X
// and P/V come from the result; N is kept.
#include "cpu/flags.h"
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

// "*" in Young's tables is any value: the range 0-15 (or any flag).
struct Range {
    unsigned from, to;
    bool holds(unsigned v) const { return v >= from && v <= to; }
};
constexpr Range any{0, 15}, digit{0, 9}, letter{10, 15};
constexpr int eitherFlag = -1;

struct DiffRow {
    int c;
    Range high;
    int h;
    Range low;
    uint8_t diff;
};
// Young's DAA table: CF, high nibble, HF, low nibble -> diff.
constexpr DiffRow diffRows[] = {
    {0, digit, 0, digit, 0x00},
    {0, digit, 1, digit, 0x06},
    {0, {0, 8}, eitherFlag, letter, 0x06},
    {0, letter, 0, digit, 0x60},
    {1, any, 0, digit, 0x60},
    {1, any, 1, digit, 0x66},
    {1, any, eitherFlag, letter, 0x66},
    {0, {9, 15}, eitherFlag, letter, 0x66},
    {0, letter, 1, digit, 0x66},
};

struct CarryRow {
    int c;
    Range high, low;
    int carry;
};
// CF, high nibble, low nibble -> CF'.
constexpr CarryRow carryRows[] = {
    {0, digit, digit, 0}, {0, {0, 8}, letter, 0}, {0, {9, 15}, letter, 1}, {0, letter, digit, 1}, {1, any, any, 1},
};

struct HalfRow {
    int n, h;
    Range low;
    int half;
};
// NF, HF, low nibble -> HF'.
constexpr HalfRow halfRows[] = {
    {0, eitherFlag, digit, 0}, {0, eitherFlag, letter, 1}, {1, 0, any, 0}, {1, 1, {6, 15}, 0}, {1, 1, {0, 5}, 1},
};

bool flagMatches(int row, bool flag) { return row == eitherFlag || row == (flag ? 1 : 0); }

TEST_F(CpuFixture, DecimalAdjustFollowsTheChipsTables) {
    int checked = 0;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned k = 0; k < 8; ++k) {
            const bool n = k & 4, h = k & 2, c = k & 1;
            const unsigned high = a >> 4, low = a & 0x0F;
            int diff = -1, carry = -1, half = -1;
            for (const DiffRow& r : diffRows)
                if (diff < 0 && flagMatches(r.c, c) && r.high.holds(high) && flagMatches(r.h, h) && r.low.holds(low))
                    diff = r.diff;
            for (const CarryRow& r : carryRows)
                if (carry < 0 && flagMatches(r.c, c) && r.high.holds(high) && r.low.holds(low)) carry = r.carry;
            for (const HalfRow& r : halfRows)
                if (half < 0 && flagMatches(r.n, n) && flagMatches(r.h, h) && r.low.holds(low)) half = r.half;
            ASSERT_GE(diff, 0) << a;
            ASSERT_GE(carry, 0) << a;
            ASSERT_GE(half, 0) << a;
            const uint8_t result = static_cast<uint8_t>(n ? a - diff : a + diff);
            uint8_t f = static_cast<uint8_t>(result & (flagS | flagY | flagX));
            if (result == 0) f |= flagZ;
            if (parityTable[result]) f |= flagP;
            if (half) f |= flagH;
            if (n) f |= flagN;
            if (carry) f |= flagC;

            cpu.A = static_cast<uint8_t>(a);
            cpu.F = static_cast<uint8_t>((n ? flagN : 0) | (h ? flagH : 0) | (c ? flagC : 0));
            load(0x100, {0x27});
            EXPECT_EQ(step(cpu), 4);
            EXPECT_EQ(cpu.A, result) << std::hex << "A=" << a << " NHC=" << k;
            EXPECT_EQ(cpu.F, f) << std::hex << "A=" << a << " NHC=" << k;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2048);
}

// Programs' own uses: BCD sums and differences, and the case of the report
// that found the fault (30h after an addition with carry: 90h, carry set).
TEST_F(CpuFixture, DecimalAdjustAfterBcdArithmetic) {
    struct Case {
        uint8_t a, operand, op;  // ADD (0x80) or SUB (0x90) of B, then DAA
        uint8_t f;               // F before the arithmetic
        uint8_t result;
        bool carry;
    };
    const Case cases[] = {
        {0x15, 0x27, 0x80, 0, 0x42, false},  // 15 + 27 = 42
        {0x99, 0x01, 0x80, 0, 0x00, true},   // 99 + 1 = 100
        {0x50, 0x60, 0x80, 0, 0x10, true},   // 50 + 60 = 110
        {0x42, 0x15, 0x90, 0, 0x27, false},  // 42 - 15 = 27
        {0x10, 0x20, 0x90, 0, 0x90, true},   // 10 - 20 = -10: 90, borrow
        {0x90, 0xA0, 0x80, 0, 0x90, true},   // 90h + A0h: A = 30h with C set -> 90h, C
    };
    for (const Case& c : cases) {
        SetUp();
        cpu.A = c.a;
        cpu.B = c.operand;
        cpu.F = c.f;
        load(0x100, {c.op, 0x27});
        step(cpu);
        step(cpu);
        EXPECT_EQ(cpu.A, c.result) << std::hex << int(c.a) << " " << int(c.operand);
        EXPECT_EQ((cpu.F & flagC) != 0, c.carry) << std::hex << int(c.a) << " " << int(c.operand);
    }
}

}  // namespace
}  // namespace vexo::test
