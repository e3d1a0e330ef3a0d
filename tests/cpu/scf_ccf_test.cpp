// Flags 5 (Y) and 3 (X) after SCF and CCF on the NMOS Z80: A's bits ORed
// with F's own when the instruction before wrote no flags, A's alone when it
// did (the chip's Q latch holds the flags the last instruction wrote, 0 when
// it wrote none, and the bits are (Q XOR F) OR A). From Patrik Rak's
// measurements of NMOS Z80 silicon (his z80test suite, 2012, and its notes).
// Each program runs through step() and through the run loop.
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

struct QCase {
    const char* name;
    std::vector<uint8_t> code;  // at 100h, ends with SCF or CCF
    int steps;
    uint8_t f;  // F after
};

class ScfCcfTest : public CpuFixture, public ::testing::WithParamInterface<QCase> {
protected:
    void start(const QCase& c) {
        SetUp();
        for (size_t i = 0; i < c.code.size(); ++i) ram[0x100 + i] = c.code[i];
        cpu.PC = 0x100;
        cpu.SP = 0x8000;
        ram[0x8000] = 0x28;  // POP AF: F = 28h (Y and X), A = 0
        ram[0x8001] = 0x00;
    }
};

TEST_P(ScfCcfTest, YAndXFollowTheInstructionBefore) {
    const QCase& c = GetParam();
    start(c);
    int32_t total = 0;
    for (int i = 0; i < c.steps; ++i) total += step(cpu);
    EXPECT_EQ(cpu.F, c.f) << c.name << " (step) F=" << std::hex << int(cpu.F);

    start(c);
    cpu.tStateBudget = total;
    runBudget(cpu);
    EXPECT_EQ(cpu.PC, 0x100 + c.code.size()) << c.name;
    EXPECT_EQ(cpu.F, c.f) << c.name << " (loop) F=" << std::hex << int(cpu.F);
}

// XOR A; CP 28h leaves A = 0 and F = BBh: S, Y, H, X, N, C (Y and X from the operand).
INSTANTIATE_TEST_SUITE_P(
    Programs, ScfCcfTest,
    ::testing::Values(QCase{"flags written: A alone", {0xAF, 0xFE, 0x28, 0x37}, 3, 0x81},
                      QCase{"NOP between: F's and A's", {0xAF, 0xFE, 0x28, 0x00, 0x37}, 4, 0xA9},
                      QCase{"CCF, flags written", {0xAF, 0xFE, 0x28, 0x3F}, 3, 0x90},
                      QCase{"CCF, NOP between", {0xAF, 0xFE, 0x28, 0x00, 0x3F}, 4, 0xB8},
                      // LD A,08h; CP 20h: A = 08h, F = A3h (S, Y, N, C): X from A, not Y from F.
                      QCase{"A's bits count", {0x3E, 0x08, 0xFE, 0x20, 0x37}, 3, 0x89},
                      // The first SCF wrote the flags: the second sees A alone.
                      QCase{"SCF after SCF", {0xAF, 0xFE, 0x28, 0x00, 0x37, 0x37}, 5, 0x81},
                      // LD I,A (ED 47) writes no flags.
                      QCase{"ED instruction without flags between", {0xAF, 0xFE, 0x28, 0xED, 0x47, 0x37}, 4, 0xA9},
                      // POP AF; NOP: F = 28h with A = 0, then F's own bits.
                      QCase{"F loaded from the stack", {0xF1, 0x00, 0x37}, 3, 0x29}),
    [](const ::testing::TestParamInfo<QCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace vexo::test
