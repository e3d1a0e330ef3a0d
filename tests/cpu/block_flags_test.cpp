// The block instructions' flags, one step and a repeating step.
//
// One step, from Sean Young, "The Undocumented Z80 Documented" (v0.91),
// sections 4.2 and 4.3: LDI/LDD take Y and X from bits 1 and 3 of A + the
// byte moved; CPI/CPD from bits 1 and 3 of A - the byte - H. For INI/IND/
// OUTI/OUTD, with k the byte plus the stepped C (input) or the stepped L
// (output): H and C are k's carry, P/V the parity of (k AND 7) XOR B, N bit 7
// of the byte, S Z Y X B's (after its step).
//
// A step that repeats (PC back at the instruction) then changes Y and X to
// bits 13 and 11 of PC, and for the I/O instructions P/V and H once more by
// the carry and N: as measured on NMOS silicon by David Banks and Patrik Rak
// (2018, the flags of an interrupted LDIR, CPIR, INIR and OTIR).
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

uint8_t portValue = 0;
uint8_t fixedIn(void*, uint8_t) { return portValue; }
std::vector<uint8_t> written;
void noteOut(void*, uint8_t, uint8_t value) { written.push_back(value); }

struct BlockCase {
    const char* name;
    uint16_t at;     // address of the instruction
    uint8_t opcode;  // after ED
    uint8_t a, f, b, c;
    uint16_t hl;
    uint8_t byte;     // at HL, or from the port
    uint16_t bcLdCp;  // BC for LD and CP forms (B and C above for I/O)
    uint8_t expectF;
    int32_t tStates;
};

class BlockFlagsTest : public CpuFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockFlagsTest, FlagsAndRepeat) {
    const BlockCase& c = GetParam();
    const bool io = (c.opcode & 0x02) != 0;
    setPortHandlers(cpu, 0x20, fixedIn, noteOut);
    portValue = c.byte;
    written.clear();
    load(c.at, {0xED, c.opcode});
    cpu.A = c.a;
    cpu.F = c.f;
    setHL(c.hl);
    setDE(0x4000);
    if (io) {
        cpu.B = c.b;
        cpu.C = c.c;
    } else {
        setBC(c.bcLdCp);
    }
    ram[c.hl] = c.byte;
    EXPECT_EQ(step(cpu), c.tStates) << c.name;
    EXPECT_EQ(cpu.F, c.expectF) << c.name << " F=" << std::hex << int(cpu.F);
    const bool repeats = c.tStates == 21;
    EXPECT_EQ(cpu.PC, repeats ? c.at : c.at + 2) << c.name;
    if (repeats) {
        EXPECT_EQ(cpu.WZ, c.at + 1) << c.name;  // WZ at PC + 1
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BlockFlagsTest,
    ::testing::Values(
        // A + 0Ah = 0Ah: bits 1 and 3; BC 2 -> 1: P/V; S, Z, C kept.
        BlockCase{"LDI", 0x100, 0xA0, 0x00, 0xC1, 0, 0, 0x1000, 0x0A, 2, 0xED, 16},
        // 10h + 12h = 22h: bit 1 only; BC 1 -> 0.
        BlockCase{"LDD", 0x100, 0xA8, 0x10, 0x00, 0, 0, 0x1000, 0x12, 1, 0x20, 16},
        // 10h - 01h = 0Fh with a half borrow; 0Fh - 1 = 0Eh: bits 1 and 3.
        BlockCase{"CPI", 0x100, 0xA1, 0x10, 0x01, 0, 0, 0x1000, 0x01, 1, 0x3B, 16},
        BlockCase{"CPD match", 0x100, 0xA9, 0x42, 0x00, 0, 0, 0x1000, 0x42, 5, 0x46, 16},
        // k = 80h + 21h = A1h; (k AND 7) XOR B = 0: even; N from bit 7.
        BlockCase{"INI", 0x100, 0xA2, 0, 0, 0x02, 0x20, 0x3000, 0x80, 0, 0x06, 16},
        // k = F0h + 1Fh = 10Fh: H and C; B = 0Fh: X; 7 XOR 0Fh = 8: odd.
        BlockCase{"IND carry", 0x100, 0xAA, 0, 0, 0x10, 0x20, 0x3000, 0xF0, 0, 0x1B, 16},
        // B 1 -> 0: Z; k = 7Fh + L (00h after the step) = 7Fh; 7 XOR 0: odd.
        BlockCase{"OUTI", 0x100, 0xA3, 0, 0, 0x01, 0x20, 0x30FF, 0x7F, 0, 0x40, 16},
        // B = 80h: S; k = C0h + 0Fh = CFh; 7 XOR 80h = 87h: even; N.
        BlockCase{"OUTD", 0x100, 0xAB, 0, 0, 0x81, 0x20, 0x3010, 0xC0, 0, 0x86, 16},
        // Repeating at 2800h: Y and X from 28h (the step alone would give neither).
        BlockCase{"LDIR repeats", 0x2800, 0xB0, 0x00, 0x00, 0, 0, 0x1000, 0x00, 3, 0x2C, 21},
        // Repeating at 0100h: Y and X clear (the step alone: 30h - 01h - 1 = 2Eh, both set).
        BlockCase{"CPIR repeats", 0x0100, 0xB1, 0x30, 0x00, 0, 0, 0x1000, 0x01, 3, 0x16, 21},
        // No carry: P/V flips by the parity of B AND 7 (2: odd); X from 08h.
        BlockCase{"INIR repeats", 0x0800, 0xB2, 0, 0, 0x03, 0x20, 0x3000, 0x01, 0, 0x08, 21},
        // Carry, N clear: H when B's low digit is F; P/V by (B + 1) AND 7 = 0: kept.
        BlockCase{"OTIR repeats, carry", 0x2000, 0xB3, 0, 0, 0x10, 0x20, 0x30F0, 0x7F, 0, 0x35, 21},
        // Carry, N set: H when B's low digit is 0 (B = 1: clear); P/V by (B - 1) AND 7 = 0: kept.
        BlockCase{"INDR repeats, carry", 0x0100, 0xBA, 0, 0, 0x02, 0x20, 0x3000, 0xF0, 0, 0x07, 21}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace vexo::test
