// The ED table: I/O through C, 16-bit arithmetic with carry, 16-bit loads,
// interrupt control, the I and R loads, RRD/RLD and the block instructions.
#include "cpu/operands.h"

namespace vexo {
namespace ops {
namespace {

// Flags of the block I/O steps, B already stepped: v is the byte moved, k
// the sum of v and the stepped C (input) or the stepped L (output). N is
// bit 7 of v, H and C are the carry out of k, P/V the parity of
// (k AND 7) XOR B; S, Z, Y, X come from B.
inline void blockIoFlags(Z80State& cpu, uint8_t v, unsigned k) {
    uint8_t f = static_cast<uint8_t>(szyxTable[cpu.B] | ((v >> 6) & flagN));
    if (k > 255) f |= flagH | flagC;
    if (parityTable[(k & 7) ^ cpu.B]) f |= flagP;
    cpu.F = f;
}

// One step of a block instruction: Kind 0 LD, 1 CP, 2 IN, 3 OUT; Dir +1 or -1
// (LDI LDD CPI CPD INI IND OUTI OUTD).
template <unsigned Kind, int Dir>
inline void blockStep(Z80State& cpu) {
    const uint16_t src = hl(cpu);
    if constexpr (Kind == 0) {  // LDI LDD: Y is bit 1, X bit 3 of A + the byte
        const uint8_t v = readByte(cpu, src);
        writeByte(cpu, de(cpu), v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        setDE(cpu, static_cast<uint16_t>(de(cpu) + Dir));
        const uint16_t count = static_cast<uint16_t>(bc(cpu) - 1);
        setBC(cpu, count);
        const uint8_t n = static_cast<uint8_t>(cpu.A + v);
        uint8_t f = static_cast<uint8_t>((cpu.F & (flagS | flagZ | flagC)) | ((n << 4) & flagY) | (n & flagX));
        if (count != 0) f |= flagP;
        cpu.F = f;
    } else if constexpr (Kind == 1) {  // CPI CPD: Y is bit 1, X bit 3 of A - the byte - H
        const uint8_t v = readByte(cpu, src);
        const uint8_t r = static_cast<uint8_t>(cpu.A - v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        const uint16_t count = static_cast<uint16_t>(bc(cpu) - 1);
        setBC(cpu, count);
        cpu.WZ = static_cast<uint16_t>(cpu.WZ + Dir);
        uint8_t f = static_cast<uint8_t>((r & flagS) | flagN | (cpu.F & flagC));
        if (r == 0) f |= flagZ;
        if ((cpu.A & 0x0F) < (v & 0x0F)) f |= flagH;
        if (count != 0) f |= flagP;
        const uint8_t n = static_cast<uint8_t>(r - ((f & flagH) ? 1 : 0));
        f |= static_cast<uint8_t>(((n << 4) & flagY) | (n & flagX));
        cpu.F = f;
    } else if constexpr (Kind == 2) {  // INI IND: the port is BC before B steps
        cpu.WZ = static_cast<uint16_t>(bc(cpu) + Dir);
        const uint8_t v = portIn(cpu, cpu.C);
        writeByte(cpu, src, v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        cpu.B = static_cast<uint8_t>(cpu.B - 1);
        blockIoFlags(cpu, v, v + static_cast<unsigned>(static_cast<uint8_t>(cpu.C + Dir)));
    } else {  // OUTI OUTD: B steps before the port is addressed
        cpu.B = static_cast<uint8_t>(cpu.B - 1);
        const uint8_t v = readByte(cpu, src);
        portOut(cpu, cpu.C, v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        cpu.WZ = static_cast<uint16_t>(bc(cpu) + Dir);
        blockIoFlags(cpu, v, v + static_cast<unsigned>(cpu.L));
    }
}

// A repeating step that goes again: PC back at the instruction, WZ at PC + 1,
// and Y and X from bits 13 and 11 of PC. For the I/O instructions P/V and H
// also change, by the byte moved (N) and the carry of k (C).
template <unsigned Kind>
inline void repeatFlags(Z80State& cpu) {
    cpu.PC = static_cast<uint16_t>(cpu.PC - 2);
    cpu.WZ = static_cast<uint16_t>(cpu.PC + 1);
    uint8_t f = static_cast<uint8_t>((cpu.F & ~(flagY | flagX)) | ((cpu.PC >> 8) & (flagY | flagX)));
    if constexpr (Kind >= 2) {
        const uint8_t b = cpu.B;
        uint8_t flip;
        if (f & flagC) {
            f &= static_cast<uint8_t>(~flagH);
            if (f & flagN) {
                flip = static_cast<uint8_t>((b - 1) & 7);
                if ((b & 0x0F) == 0x00) f |= flagH;
            } else {
                flip = static_cast<uint8_t>((b + 1) & 7);
                if ((b & 0x0F) == 0x0F) f |= flagH;
            }
        } else {
            flip = b & 7;
        }
        if (!parityTable[flip]) f ^= flagP;  // an odd number of bits flips P/V
    }
    cpu.F = f;
}

template <unsigned Kind, int Dir, bool Repeat>
inline int32_t blockOp(Z80State& cpu) {
    blockStep<Kind, Dir>(cpu);
    if constexpr (Repeat) {  // LDIR LDDR CPIR CPDR INIR INDR OTIR OTDR
        bool again;
        if constexpr (Kind == 0)
            again = bc(cpu) != 0;
        else if constexpr (Kind == 1)
            again = bc(cpu) != 0 && !(cpu.F & flagZ);
        else
            again = cpu.B != 0;
        if (again) {
            repeatFlags<Kind>(cpu);
            return 21;
        }
    }
    return 16;
}

template <unsigned Op>
int32_t edOp(Z80State& cpu) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (z == 0) {  // IN r,(C); IN (C) for y = 6: flags only
            cpu.WZ = static_cast<uint16_t>(bc(cpu) + 1);
            const uint8_t v = portIn(cpu, cpu.C);
            if constexpr (y != 6) reg8<y>(cpu) = v;
            cpu.F = static_cast<uint8_t>(szyxpTable[v] | (cpu.F & flagC));
            return 12;
        } else if constexpr (z == 1) {  // OUT (C),r; OUT (C),0 for y = 6
            cpu.WZ = static_cast<uint16_t>(bc(cpu) + 1);
            if constexpr (y == 6)
                portOut(cpu, cpu.C, 0);
            else
                portOut(cpu, cpu.C, reg8<y>(cpu));
            return 12;
        } else if constexpr (z == 2) {
            const uint16_t v = hl(cpu);
            cpu.WZ = static_cast<uint16_t>(v + 1);
            if constexpr (q == 0)  // SBC HL,ss
                setHL(cpu, alu::sbc16(cpu, v, getRR<p>(cpu)));
            else  // ADC HL,ss
                setHL(cpu, alu::adc16(cpu, v, getRR<p>(cpu)));
            return 15;
        } else if constexpr (z == 3) {
            const uint16_t nn = fetch16(cpu);
            if constexpr (q == 0)  // LD (nn),dd
                writeWord(cpu, nn, getRR<p>(cpu));
            else  // LD dd,(nn)
                setRR<p>(cpu, readWord(cpu, nn));
            cpu.WZ = static_cast<uint16_t>(nn + 1);
            return 20;
        } else if constexpr (z == 4) {  // NEG
            uint8_t f;
            cpu.A = alu::subFlags(0, cpu.A, 0, f);
            cpu.F = f;
            return 8;
        } else if constexpr (z == 5) {  // RETN; RETI for y = 1: both copy iff2 into iff1
            cpu.PC = pop(cpu);
            cpu.WZ = cpu.PC;
            cpu.iff1 = cpu.iff2;
            return 14;
        } else if constexpr (z == 6) {  // IM 0  IM 1  IM 2
            constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            cpu.interruptMode = modes[y];
            return 8;
        } else {
            if constexpr (y == 0) {  // LD I,A
                cpu.I = cpu.A;
                return 9;
            } else if constexpr (y == 1) {  // LD R,A: all 8 bits, after both fetches counted
                cpu.R = cpu.A;
                return 9;
            } else if constexpr (y == 2 || y == 3) {  // LD A,I  LD A,R (R as both fetches left it)
                cpu.A = (y == 2) ? cpu.I : cpu.R;
                cpu.F = static_cast<uint8_t>(szyxTable[cpu.A] | (cpu.iff2 ? flagP : 0) | (cpu.F & flagC));
                return 9;
            } else if constexpr (y == 4 || y == 5) {  // RRD  RLD
                const uint16_t a = hl(cpu);
                const uint8_t m = readByte(cpu, a);
                if constexpr (y == 4) {
                    writeByte(cpu, a, static_cast<uint8_t>(((cpu.A & 0x0F) << 4) | (m >> 4)));
                    cpu.A = static_cast<uint8_t>((cpu.A & 0xF0) | (m & 0x0F));
                } else {
                    writeByte(cpu, a, static_cast<uint8_t>(((m & 0x0F) << 4) | (cpu.A & 0x0F)));
                    cpu.A = static_cast<uint8_t>((cpu.A & 0xF0) | (m >> 4));
                }
                cpu.WZ = static_cast<uint16_t>(a + 1);
                cpu.F = static_cast<uint8_t>(szyxpTable[cpu.A] | (cpu.F & flagC));
                return 18;
            } else {  // ED 77, ED 7F: no operation
                return 8;
            }
        }
    } else if constexpr (x == 2 && z <= 3 && y >= 4) {  // the block instructions
        constexpr int dir = (y & 1) ? -1 : 1;
        return blockOp<z, dir, (y >= 6)>(cpu);
    } else {
        // The rest of the table, prefix bytes included: no operation, 8 T-states.
        return 8;
    }
}

// Whether the ED instruction of an opcode writes the flags: IN r,(C), the
// 16-bit arithmetic, NEG, LD A,I, LD A,R, RRD, RLD and the block instructions.
constexpr FlagEffect edFlagEffect(unsigned op) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) {
        if (z == 0 || z == 2 || z == 4) return FlagEffect::writes;
        if (z == 7 && y >= 2 && y <= 5) return FlagEffect::writes;
    }
    if (x == 2 && z <= 3 && y >= 4) return FlagEffect::writes;
    return FlagEffect::none;
}

template <unsigned Op>
int32_t edRoutine(Z80State& cpu) {
    const int32_t t = edOp<Op>(cpu);
    latchQ<edFlagEffect(Op)>(cpu);
    return t;
}

template <unsigned Op>
struct PickEd {
    static constexpr InstructionRoutine routine = &edRoutine<Op>;
};

}  // namespace
}  // namespace ops

const DispatchTable edTable = ops::makeTable<ops::PickEd>(std::make_index_sequence<256>{});

}  // namespace vexo
