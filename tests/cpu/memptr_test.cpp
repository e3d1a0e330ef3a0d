// WZ (MEMPTR) as BIT n,(HL) shows it: flags 5 (Y) and 3 (X) are bits 13 and
// 11 of WZ, which the instruction before left. The values WZ takes are those
// measured on the chip by boo_boo and Vladimir Kladov, "MEMPTR, esoteric
// register of the ZiLOG Z80 CPU" (2006); the BIT behaviour is from Sean
// Young, "The Undocumented Z80 Documented" (v0.91), section 4.1.
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

struct WzCase {
    const char* name;
    std::vector<uint8_t> code;  // at 100h; the last instruction is the BIT
    int steps;                  // instructions run, the BIT included
    uint8_t yx;                 // flags Y and X after the BIT
};

class MemptrTest : public CpuFixture, public ::testing::WithParamInterface<WzCase> {};

TEST_P(MemptrTest, BitOnMemoryShowsWz) {
    const WzCase& c = GetParam();
    for (size_t i = 0; i < c.code.size(); ++i) ram[0x100 + i] = c.code[i];
    cpu.PC = 0x100;
    cpu.WZ = 0xFFFF;  // every case but the last replaces it
    cpu.A = 0x27;
    setBC(0x07FF);
    setDE(0x1234);
    setHL(0x1FFF);
    cpu.SP = 0x8000;
    ram[0x8000] = 0x00;  // the stacked word EX (SP),HL takes: 0800h
    ram[0x8001] = 0x08;
    cpu.IX = 0x27FB;
    for (int i = 0; i < c.steps; ++i) step(cpu);
    // Every operand the BIT reads is 0: Z, P/V and H set, S clear.
    EXPECT_EQ(cpu.F & (flagS | flagZ | flagH | flagP | flagN), flagZ | flagH | flagP) << c.name;
    EXPECT_EQ(cpu.F & (flagY | flagX), c.yx) << c.name << " WZ=" << std::hex << cpu.WZ;
}

constexpr uint8_t bitHl[] = {0xCB, 0x46};  // BIT 0,(HL)

std::vector<uint8_t> then(std::initializer_list<uint8_t> first) {
    std::vector<uint8_t> v(first);
    v.insert(v.end(), std::begin(bitHl), std::end(bitHl));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, MemptrTest,
    ::testing::Values(WzCase{"LD A,(nn): nn + 1", then({0x3A, 0xFF, 0x27}), 2, flagY | flagX},    // 2800h
                      WzCase{"LD (nn),A: A, nn + 1", then({0x32, 0xFF, 0x08}), 2, flagY},         // A = 27h: 2700h
                      WzCase{"LD A,(BC): BC + 1", then({0x0A}), 2, flagX},                        // 0800h
                      WzCase{"LD (DE),A: A, E + 1", then({0x12}), 2, flagY},                      // 2735h
                      WzCase{"ADD HL,BC: HL + 1", then({0x09}), 2, flagY},                        // 2000h
                      WzCase{"EX (SP),HL: the word taken", then({0xE3}), 2, flagX},               // 0800h
                      WzCase{"IN A,(n): A n + 1", then({0xDB, 0xFF}), 2, flagY | flagX},          // 2800h
                      WzCase{"LD A,(IX+d): IX + d", then({0xDD, 0x7E, 0x05}), 2, flagY | flagX},  // 2800h
                      WzCase{"LD HL,(nn): nn + 1", then({0x2A, 0xFF, 0x27}), 2, flagY | flagX},   // 2800h
                      WzCase{"RRD: HL + 1", then({0xED, 0x67}), 2, flagY},                        // 2000h
                      WzCase{"a load of B keeps it", then({0x3A, 0xFF, 0x27, 0x06, 0x00}), 3, flagY | flagX},
                      WzCase{"BIT n,(IX+d): IX + d", {0xDD, 0xCB, 0x05, 0x46}, 1, flagY | flagX}),  // 2800h
    [](const ::testing::TestParamInfo<WzCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace vexo::test
