// Instruction timing, prefix chains, R counting, block and index forms.
// T-states from the Zilog Z80 CPU User Manual (UM0080); the undocumented
// forms, prefix chains and R from Sean Young, "The Undocumented Z80
// Documented" (v0.91), sections 3 and 6.
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

struct TimingCase {
    std::vector<uint8_t> code;
    int32_t tStates;
    uint16_t length;  // bytes the step advances PC by
};

class TimingTest : public CpuFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TimingTest, TStatesAndLength) {
    const TimingCase& c = GetParam();
    for (size_t i = 0; i < c.code.size(); ++i) ram[0x4000 + i] = c.code[i];
    cpu.PC = 0x4000;
    cpu.SP = 0x8000;
    cpu.F = 0;  // NZ, NC, PO, P
    cpu.B = 1;
    EXPECT_EQ(step(cpu), c.tStates);
    EXPECT_EQ(cpu.PC, 0x4000 + c.length);
}

INSTANTIATE_TEST_SUITE_P(Table, TimingTest,
                         ::testing::Values(TimingCase{{0x00}, 4, 1},               // NOP
                                           TimingCase{{0xC5}, 11, 1},              // PUSH BC
                                           TimingCase{{0x0A}, 7, 1},               // LD A,(BC)
                                           TimingCase{{0x10, 0x05}, 8, 2},         // DJNZ with B = 1 falls through
                                           TimingCase{{0x20, 0x05}, 12, 7},        // JR NZ taken
                                           TimingCase{{0x28, 0x05}, 7, 2},         // JR Z not taken
                                           TimingCase{{0xCA, 0x00, 0x50}, 10, 3},  // JP Z not taken costs the same
                                           TimingCase{{0xC4, 0x03, 0x40}, 17, 3},  // CALL NZ to the next byte
                                           TimingCase{{0xCC, 0x00, 0x50}, 10, 3},  // CALL Z not taken
                                           TimingCase{{0xC8}, 5, 1},               // RET Z not taken
                                           TimingCase{{0xE3}, 19, 1},              // EX (SP),HL
                                           TimingCase{{0xCB, 0x06}, 15, 2},        // RLC (HL)
                                           TimingCase{{0xCB, 0x46}, 12, 2},        // BIT 0,(HL)
                                           TimingCase{{0xED, 0x00}, 8, 2},         // ED no-op
                                           TimingCase{{0xED, 0xED}, 8, 2},         // ED ED: an ED no-op like the others
                                           TimingCase{{0xED, 0x67}, 18, 2},        // RRD
                                           TimingCase{{0xDD, 0x00}, 8, 2},         // DD NOP
                                           TimingCase{{0xDD, 0x0A}, 11, 2},        // LD A,(BC) behind DD
                                           TimingCase{{0xDD, 0xE5}, 15, 2},        // PUSH IX
                                           TimingCase{{0xDD, 0x21, 0x34, 0x12}, 14, 4},  // LD IX,nn
                                           TimingCase{{0xDD, 0xDD}, 4, 1},               // abandoned prefix
                                           TimingCase{{0xFD, 0xED}, 4, 1},
                                           TimingCase{{0xDD, 0x34, 0x05}, 23, 3},        // INC (IX+5)
                                           TimingCase{{0xDD, 0x7E, 0x05}, 19, 3},        // LD A,(IX+5)
                                           TimingCase{{0xDD, 0xCB, 0x05, 0x46}, 20, 4},  // BIT 0,(IX+5)
                                           TimingCase{{0xFD, 0xCB, 0x05, 0x06}, 23, 4},  // RLC (IY+5)
                                           TimingCase{{0xDD, 0x26, 0x05}, 11, 3},        // LD IXh,n
                                           TimingCase{{0xDD, 0x64}, 8, 2}),              // LD IXh,IXh does nothing
                         [](const ::testing::TestParamInfo<TimingCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST_F(CpuFixture, RCountsOncePerFetchModulo128) {
    struct Case {
        std::vector<uint8_t> code;
        int steps;
        uint8_t r;
    };
    const Case cases[] = {
        {{0x00}, 1, 1},
        {{0xCB, 0x00}, 1, 2},
        {{0xED, 0xA0}, 1, 2},
        {{0xDD, 0x21, 0, 0}, 1, 2},
        {{0xDD, 0xCB, 0x05, 0x06}, 1, 2},        // d and op are read as data
        {{0xDD, 0xDD, 0x21, 0x34, 0x12}, 2, 3},  // three opcode fetches
        {{0xED, 0xED}, 1, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.code.size(); ++i) ram[i] = c.code[i];
        for (int i = 0; i < c.steps; ++i) step(cpu);
        EXPECT_EQ(cpu.R, c.r);
    }
    // LD R,A sets all 8 bits after both its fetches; bit 7 then stays while
    // the low 7 bits count on; LD A,R reads R after both its own fetches.
    SetUp();
    cpu.A = 0xFF;
    load(0, {0xED, 0x4F, 0x00, 0xED, 0x5F});
    step(cpu);
    EXPECT_EQ(cpu.R, 0xFF);
    step(cpu);
    EXPECT_EQ(cpu.R, 0x80);
    step(cpu);
    EXPECT_EQ(cpu.A, 0x82);
    EXPECT_EQ(cpu.R, 0x82);
}

TEST_F(CpuFixture, AbandonedIndexPrefixThenLoad) {
    load(0, {0xDD, 0xDD, 0x21, 0x34, 0x12});
    EXPECT_EQ(step(cpu), 4);
    EXPECT_EQ(cpu.PC, 1);
    EXPECT_EQ(step(cpu), 14);
    EXPECT_EQ(cpu.IX, 0x1234);
    EXPECT_EQ(cpu.R, 3);
}

TEST_F(CpuFixture, IndexedAddressingWrapsAndUsesRealHL) {
    cpu.IX = 0x8000;
    ram[0x7F80] = 0x11;
    ram[0x807F] = 0x22;
    ram[0x7FFF] = 0x0F;
    load(0, {0xDD, 0x7E, 0x80, 0xDD, 0x7E, 0x7F, 0xDD, 0xAE, 0xFF});
    step(cpu);
    EXPECT_EQ(cpu.A, 0x11);
    step(cpu);
    EXPECT_EQ(cpu.A, 0x22);
    step(cpu);
    EXPECT_EQ(cpu.A, 0x22 ^ 0x0F);

    SetUp();
    cpu.IX = 0xFFFF;
    ram[0x0000] = 0x00;
    ram[0x0001] = 0x5C;
    load(0x100, {0xDD, 0x66, 0x02, 0xDD, 0x26, 0x05});  // LD H,(IX+2) ; LD IXh,5
    ram[0x0001] = 0x5C;
    step(cpu);
    EXPECT_EQ(cpu.H, 0x5C);
    EXPECT_EQ(cpu.IX, 0xFFFF);
    step(cpu);
    EXPECT_EQ(cpu.IX, 0x05FF);
}

// DD CB d op with a register code: the operation works on (IX+d), writes
// it back, and also copies the result into the register (H and L
// themselves); BIT forms only test (IX+d).
TEST_F(CpuFixture, IndexedBitForms) {
    cpu.IX = 0x2000;
    setHL(0x5555);
    ram[0x2005] = 0x80;
    load(0, {0xDD, 0xCB, 0x05, 0xC4});  // SET 0,(IX+5),H
    EXPECT_EQ(step(cpu), 23);
    EXPECT_EQ(ram[0x2005], 0x81);
    EXPECT_EQ(cpu.H, 0x81);
    EXPECT_EQ(cpu.IX, 0x2000);
    EXPECT_EQ(cpu.PC, 4);
    EXPECT_EQ(cpu.R, 2);

    SetUp();
    cpu.IY = 0x2081;
    ram[0x2086] = 0x55;
    load(0, {0xFD, 0xCB, 0x05, 0x05});  // RLC (IY+5),L
    EXPECT_EQ(step(cpu), 23);
    EXPECT_EQ(ram[0x2086], 0xAA);
    EXPECT_EQ(cpu.L, 0xAA);
    EXPECT_EQ(cpu.IY, 0x2081);
    EXPECT_EQ(cpu.PC, 4);

    for (uint8_t op : {0x46, 0x40, 0x47}) {
        SetUp();
        cpu.IX = 0x2000;
        ram[0x2005] = 0xFE;
        load(0, {0xDD, 0xCB, 0x05, op});
        EXPECT_EQ(step(cpu), 20);
        EXPECT_TRUE(cpu.F & flagZ) << int(op);
        EXPECT_EQ(cpu.B, 0) << int(op);
    }
}

// The DD prefix changes nothing in EX DE,HL: it exchanges DE and HL.
TEST_F(CpuFixture, IndexPrefixedExchangeIsExDeHl) {
    setDE(0x1234);
    cpu.IX = 0x5678;
    setHL(0x9ABC);
    load(0, {0xDD, 0xEB});
    EXPECT_EQ(step(cpu), 8);
    EXPECT_EQ(de(), 0x9ABC);
    EXPECT_EQ(hl(), 0x1234);
    EXPECT_EQ(cpu.IX, 0x5678);
}

TEST_F(CpuFixture, StackAndJumpEdges) {
    // PUSH AF: F at SP, A at SP+1.
    cpu.A = 0x12;
    cpu.F = 0x34;
    cpu.SP = 0x9000;
    load(0, {0xF5});
    step(cpu);
    EXPECT_EQ(ram[0x8FFE], 0x34);
    EXPECT_EQ(ram[0x8FFF], 0x12);

    // CALL at 0xFFFD pushes 0x0000.
    SetUp();
    cpu.SP = 0x9000;
    load(0xFFFD, {0xCD, 0x00, 0x30});
    step(cpu);
    EXPECT_EQ(cpu.PC, 0x3000);
    EXPECT_EQ(ram[0x8FFE], 0x00);
    EXPECT_EQ(ram[0x8FFF], 0x00);

    // RST 38h with SP = 1 wraps the stack.
    SetUp();
    cpu.SP = 0x0001;
    load(0x1234, {0xFF});
    EXPECT_EQ(step(cpu), 11);
    EXPECT_EQ(cpu.SP, 0xFFFF);
    EXPECT_EQ(ram[0xFFFF], 0x35);
    EXPECT_EQ(ram[0x0000], 0x12);
    EXPECT_EQ(cpu.PC, 0x38);

    // JR to itself and JR back 128.
    SetUp();
    load(0x300, {0x18, 0xFE});
    EXPECT_EQ(step(cpu), 12);
    EXPECT_EQ(cpu.PC, 0x300);
    load(0x300, {0x18, 0x80});
    step(cpu);
    EXPECT_EQ(cpu.PC, 0x302 - 128);

    // DJNZ with B = 0 loops 256 times (255 jumps).
    SetUp();
    cpu.B = 0;
    load(0x300, {0x10, 0xFE});
    int jumps = 0;
    while (step(cpu) == 13) ++jumps;
    EXPECT_EQ(jumps, 255);
    EXPECT_EQ(cpu.B, 0);
}

TEST_F(CpuFixture, BlockTransfers) {
    // LDIR with BC = 1: one byte, 16 T-states, P/V = 0.
    setHL(0x1000);
    setDE(0x2000);
    setBC(1);
    ram[0x1000] = 0xAB;
    load(0, {0xED, 0xB0});
    EXPECT_EQ(step(cpu), 16);
    EXPECT_EQ(ram[0x2000], 0xAB);
    EXPECT_FALSE(cpu.F & flagP);
    EXPECT_EQ(cpu.PC, 2);

    // LDIR repeats by stepping PC back; R grows by 2 per repetition.
    SetUp();
    setHL(0x1000);
    setDE(0x2000);
    setBC(3);
    load(0, {0xED, 0xB0});
    EXPECT_EQ(step(cpu), 21);
    EXPECT_EQ(cpu.PC, 0);
    EXPECT_EQ(step(cpu), 21);
    EXPECT_EQ(step(cpu), 16);
    EXPECT_EQ(cpu.R, 6);
    EXPECT_EQ(bc(), 0);

    // LDIR with BC = 0 copies 65536 bytes.
    SetUp();
    setHL(0x0000);
    setDE(0x0000);
    setBC(0);
    load(0x100, {0xED, 0xB0});
    int steps = 0;
    while (step(cpu) == 21) ++steps;
    EXPECT_EQ(steps + 1, 65536);

    // CPIR stops on a match with BC not 0.
    SetUp();
    cpu.A = 0x42;
    setHL(0x1000);
    setBC(10);
    ram[0x1001] = 0x42;
    load(0, {0xED, 0xB1});
    EXPECT_EQ(step(cpu), 21);
    EXPECT_EQ(step(cpu), 16);
    EXPECT_TRUE(cpu.F & flagZ);
    EXPECT_TRUE(cpu.F & flagP);
    EXPECT_EQ(bc(), 8);
}

uint8_t inCount = 0;
uint8_t countingIn(void*, uint8_t) {
    ++inCount;
    return 0x80;
}

TEST_F(CpuFixture, BlockInputAndFlagOnlyIn) {
    setPortHandlers(cpu, 0x20, countingIn, nullptr);
    cpu.B = 1;
    cpu.C = 0x20;
    setHL(0x3000);
    load(0, {0xED, 0xB2});  // INIR with B = 1
    EXPECT_EQ(step(cpu), 16);
    EXPECT_EQ(ram[0x3000], 0x80);
    EXPECT_TRUE(cpu.F & flagZ);

    inCount = 0;
    cpu.A = 0x11;
    cpu.B = 0x22;
    load(0, {0xED, 0x70});  // IN (C): flags only
    EXPECT_EQ(step(cpu), 12);
    EXPECT_EQ(inCount, 1);
    EXPECT_EQ(cpu.A, 0x11);
    EXPECT_EQ(cpu.B, 0x22);
    EXPECT_TRUE(cpu.F & flagS);
}

}  // namespace
}  // namespace vexo::test
