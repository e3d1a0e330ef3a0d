// Flag rules, driven through real instructions.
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
        FlagCase{"RLCA YX from old A", {0x07}, 0x28, 0, 0, 0x50, flagY | flagX, all},
        FlagCase{"SLL shifts in 1", {0xCB, 0x37}, 0x81, 0, 0, 0x03, flagP | flagC, all},
        FlagCase{"SRA keeps bit 7", {0xCB, 0x2F}, 0x81, 0, 0, 0xC0, flagS | flagP | flagC, all},
        FlagCase{"BIT 0 of 0x28", {0xCB, 0x47}, 0x28, 0, 0, 0x28, flagZ | flagP | flagH, all},
        FlagCase{"BIT 3 of 0x08", {0xCB, 0x5F}, 0x08, 0, 0, 0x08, flagX | flagH, all},
        FlagCase{"BIT 7 of 0x80", {0xCB, 0x7F}, 0x80, flagC, 0, 0x80, flagS | flagH | flagC, all},
        FlagCase{"DAA 15+27", {0x27}, 0x3C, 0, 0, 0x42, flagP, all},
        FlagCase{"DAA 9A wraps", {0x27}, 0x9A, 0, 0, 0x00, flagZ | flagP | flagC, all},
        FlagCase{"DAA unnamed combination", {0x27}, 0x30, flagC, 0, 0x30, flagY | flagP, all},
        FlagCase{"DAA keeps H", {0x27}, 0x10, flagH, 0, 0x16, flagH, all},
        FlagCase{"DAA subtract, C and H",
                 {0x27},
                 0xFF,
                 flagN | flagC | flagH,
                 0,
                 0x99,
                 flagS | flagX | flagN | flagC | flagH | flagP,
                 all},
        FlagCase{"INC to 0x80", {0x3C}, 0x7F, flagC, 0, 0x80, flagS | flagH | flagP | flagC, all},
        FlagCase{"DEC to 0x7F", {0x3D}, 0x80, 0, 0, 0x7F, flagY | flagH | flagX | flagP | flagN, all},
        FlagCase{"NEG 0x80", {0xED, 0x44}, 0x80, 0, 0, 0x80, flagS | flagP | flagN | flagC, all},
        FlagCase{"NEG 0", {0xED, 0x44}, 0x00, flagC, 0, 0x00, flagZ | flagN, all},
        FlagCase{"CPL", {0x2F}, 0x55, 0, 0, 0xAA, flagY | flagX | flagH | flagN, all},
        FlagCase{"SCF YX from A", {0x37}, 0x28, flagH | flagN, 0, 0x28, flagY | flagX | flagC, all},
        FlagCase{"CCF H from old C", {0x3F}, 0x00, flagC, 0, 0x00, flagH, all}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return "case" + std::to_string(info.index); });

TEST(FlagTables, ParityAndDaaRows) {
    // Built at compile time: no processor needs to exist.
    static_assert(parityTable[0x00] == 1 && daaTable[0x9A] == 0x100u);
    EXPECT_EQ(parityTable[0x00], 1);
    EXPECT_EQ(parityTable[0x01], 0);
    EXPECT_EQ(parityTable[0xFF], 1);
    // Rows of k = 0: lo 10-15 with hi 0-8 adds 6; hi 9 lo 10 adds 66 and carries.
    EXPECT_EQ(daaTable[0x0A], 0x10u);
    EXPECT_EQ(daaTable[0x9A], 0x100u);
    EXPECT_EQ(daaTable[0xA0], 0x100u);
    // k = 4 (N only) never adjusts.
    for (unsigned a = 0; a < 256; ++a) EXPECT_EQ(daaTable[a + 4 * 256], a);
    // k = 5: hi 0-8, lo 6-15 subtracts 6; everything else unchanged.
    EXPECT_EQ(daaTable[0x0F + 5 * 256], 0x09u);
    EXPECT_EQ(daaTable[0x95 + 5 * 256], 0x95u);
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
