// Flag rules, driven through real instructions. The values are the NMOS
// Z80's, bits 5 (Y) and 3 (X) included, as Sean Young's "The Undocumented
// Z80 Documented" (v0.91, 2005) gives them.
#include "cpu/flags.h"

#include "cpu_fixture.h"

namespace vexo::test {
namespace {

struct FlagCase {
    const char* name;
    std::vector<uint8_t> code;  // runs one instruction
    uint8_t a, f;               // before
    uint8_t operand;            // value of B (or of the byte at HL for CB forms)
    uint8_t expectA, expectF;   // after; expectF compared under mask
    uint8_t mask;
};

class FlagTest : public CpuFixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, ResultAndFlags) {
    const FlagCase& c = GetParam();
    for (size_t i = 0; i < c.code.size(); ++i) ram[0x100 + i] = c.code[i];
    cpu.PC = 0x100;
    cpu.A = c.a;
    cpu.F = c.f;
    cpu.B = c.operand;
    step(cpu);
    EXPECT_EQ(cpu.A, c.expectA) << c.name;
    EXPECT_EQ(cpu.F & c.mask, c.expectF & c.mask) << c.name << " F=" << std::hex << int(cpu.F);
}

constexpr uint8_t all = 0xFF;

INSTANTIATE_TEST_SUITE_P(
    Rules, FlagTest,
    ::testing::Values(
        FlagCase{"ADD overflow", {0x80}, 0x7F, 0, 0x01, 0x80, flagS | flagH | flagP, all},
        FlagCase{"CP overflow, YX from operand", {0xB8}, 0x80, 0, 0x01, 0x80, flagP | flagN | flagH, all},
        FlagCase{"CP YX from operand", {0xB8}, 0x00, 0, 0x28, 0x00, flagY | flagX, flagY | flagX},
        FlagCase{"SUB borrow", {0x90}, 0x00, 0, 0x01, 0xFF, flagS | flagY | flagH | flagX | flagN | flagC, all},
        FlagCase{"SBC with carry", {0x98}, 0x10, flagC, 0x0F, 0x00, flagZ | flagH | flagN, all},
        FlagCase{"AND sets H and parity", {0xA0}, 0xF0, flagC, 0x3C, 0x30, flagH | flagP | flagY, all},
        FlagCase{"XOR to zero", {0xA8}, 0x55, 0xFF, 0x55, 0x00, flagZ | flagP, all},
        FlagCase{"RL 0x80 through C=0", {0xCB, 0x17}, 0x80, 0, 0, 0x00, flagZ | flagP | flagC, all},
        FlagCase{"RLC 0x80 odd parity", {0xCB, 0x07}, 0x80, 0, 0, 0x01, flagC, all},
        // RLCA, RRCA, RLA, RRA: Y and X from the result (Young 4.5).
        FlagCase{"RLCA YX from the result", {0x07}, 0x14, 0, 0, 0x28, flagY | flagX, all},
        FlagCase{"RRA YX from the result", {0x1F}, 0x51, flagC, 0, 0xA8, flagY | flagX | flagC, all},
        FlagCase{"SLL shifts in 1", {0xCB, 0x37}, 0x81, 0, 0, 0x03, flagP | flagC, all},
        FlagCase{"SRA keeps bit 7", {0xCB, 0x2F}, 0x81, 0, 0, 0xC0, flagS | flagP | flagC, all},
        // BIT n,r: Y and X from the register tested, whatever n (Young 4.1; ZEXALL's bit line).
        FlagCase{"BIT 0 of 0x28", {0xCB, 0x47}, 0x28, 0, 0, 0x28, flagZ | flagP | flagH | flagY | flagX, all},
        FlagCase{"BIT 3 of 0x08", {0xCB, 0x5F}, 0x08, 0, 0, 0x08, flagX | flagH, all},
        FlagCase{"BIT 7 of 0x80", {0xCB, 0x7F}, 0x80, flagC, 0, 0x80, flagS | flagH | flagC, all},
        FlagCase{"INC to 0x80", {0x3C}, 0x7F, flagC, 0, 0x80, flagS | flagH | flagP | flagC, all},
        FlagCase{"DEC to 0x7F", {0x3D}, 0x80, 0, 0, 0x7F, flagY | flagH | flagX | flagP | flagN, all},
        FlagCase{"NEG 0x80", {0xED, 0x44}, 0x80, 0, 0, 0x80, flagS | flagP | flagN | flagC, all},
        FlagCase{"NEG 0", {0xED, 0x44}, 0x00, flagC, 0, 0x00, flagZ | flagN, all},
        FlagCase{"CPL", {0x2F}, 0x55, 0, 0, 0xAA, flagY | flagX | flagH | flagN, all},
        FlagCase{"SCF YX from A", {0x37}, 0x28, flagH | flagN, 0, 0x28, flagY | flagX | flagC, all},
        FlagCase{"CCF H from old C", {0x3F}, 0x00, flagC, 0, 0x00, flagH, all}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return "case" + std::to_string(info.index); });

TEST(FlagTables, Parity) {
    // Built at compile time: no processor needs to exist.
    static_assert(parityTable[0x00] == 1);
    EXPECT_EQ(parityTable[0x00], 1);
    EXPECT_EQ(parityTable[0x01], 0);
    EXPECT_EQ(parityTable[0xFF], 1);
    EXPECT_EQ(parityTable[0x07], 0);
}

TEST_F(CpuFixture, SixteenBitArithmeticFlags) {
    // ADD HL keeps S, Z, P/V; takes Y, X from the high byte.
    setHL(0x0FFF);
    setBC(0x0001);
    cpu.F = flagS | flagZ | flagP;
    load(0, {0x09});
    step(cpu);
    EXPECT_EQ(hl(), 0x1000);
    EXPECT_EQ(cpu.F, flagS | flagZ | flagP | flagH);

    // ADC HL overflow to 0x8000.
    setHL(0x7FFF);
    setBC(0x0000);
    cpu.F = flagC;
    load(0, {0xED, 0x4A});
    step(cpu);
    EXPECT_EQ(hl(), 0x8000);
    EXPECT_EQ(cpu.F, flagS | flagH | flagP);

    // SBC HL to zero.
    setHL(0x1000);
    setDE(0x0FFF);
    cpu.F = flagC;
    load(0, {0xED, 0x52});
    step(cpu);
    EXPECT_EQ(hl(), 0x0000);
    EXPECT_EQ(cpu.F, flagZ | flagH | flagN);
}

TEST_F(CpuFixture, LoadAIAndRFlags) {
    cpu.I = 0x80;
    cpu.iff2 = 1;
    load(0, {0xED, 0x57});
    step(cpu);
    EXPECT_EQ(cpu.A, 0x80);
    EXPECT_EQ(cpu.F, flagS | flagP);
}

}  // namespace
}  // namespace vexo::test
