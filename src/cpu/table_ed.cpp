// The ED table: I/O through C, 16-bit arithmetic with carry, 16-bit loads,
// interrupt control, the I and R loads, RRD/RLD and the block instructions.
#include "cpu/operands.h"

namespace vexo {
namespace ops {
namespace {

// Flags of the block I/O steps: v is the byte moved, c1 the stepped C.
inline void blockIoFlags(Z80State& cpu, uint8_t v, uint8_t c1) {
    const unsigned sum = static_cast<unsigned>(c1) + v;
    uint8_t f = static_cast<uint8_t>(szyxTable[cpu.B] | (cpu.F & (flagN | flagP)));
    if (((c1 & 0x0F) + (v & 0x0F)) > 15) f |= flagH;
    if (sum > 255) f |= flagC;
    cpu.F = f;
}

// One step of a block instruction: Kind 0 LD, 1 CP, 2 IN, 3 OUT; Dir +1 or -1
// (LDI LDD CPI CPD INI IND OUTI OUTD).
template <unsigned Kind, int Dir>
inline void blockStep(Z80State& cpu) {
    const uint16_t src = hl(cpu);
    if constexpr (Kind == 0) {  // LDI LDD
        const uint8_t v = readByte(cpu, src);
        writeByte(cpu, de(cpu), v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        setDE(cpu, static_cast<uint16_t>(de(cpu) + Dir));
        const uint16_t count = static_cast<uint16_t>(bc(cpu) - 1);
        setBC(cpu, count);
        const uint8_t n = static_cast<uint8_t>(cpu.A + v);
        uint8_t f = static_cast<uint8_t>(cpu.F & (flagS | flagZ | flagC));
        if (count != 0) f |= flagP;
        if (n & 0x02) f |= flagY;
        if (n & 0x08) f |= flagX;
        cpu.F = f;
    } else if constexpr (Kind == 1) {  // CPI CPD
        const uint8_t v = readByte(cpu, src);
        const uint8_t r = static_cast<uint8_t>(cpu.A - v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        const uint16_t count = static_cast<uint16_t>(bc(cpu) - 1);
        setBC(cpu, count);
        uint8_t f = static_cast<uint8_t>((r & flagS) | flagN | (cpu.F & flagC));
        if (r == 0) f |= flagZ;
        if ((cpu.A & 0x0F) < (v & 0x0F)) f |= flagH;
        if (count != 0) f |= flagP;
        // Y and X from r minus the register H, after HL has been stepped.
        const uint8_t n = static_cast<uint8_t>(r - cpu.H);
        if (n & 0x02) f |= flagY;
        if (n & 0x08) f |= flagX;
        cpu.F = f;
    } else if constexpr (Kind == 2) {  // INI IND
        const uint8_t v = portIn(cpu, cpu.C);
        writeByte(cpu, src, v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        cpu.B = static_cast<uint8_t>(cpu.B - 1);
        blockIoFlags(cpu, v, static_cast<uint8_t>(cpu.C + Dir));
    } else {  // OUTI OUTD
        const uint8_t v = readByte(cpu, src);
        portOut(cpu, cpu.C, v);
        setHL(cpu, static_cast<uint16_t>(src + Dir));
        cpu.B = static_cast<uint8_t>(cpu.B - 1);
        blockIoFlags(cpu, v, static_cast<uint8_t>(cpu.C + Dir));
    }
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
            cpu.PC = static_cast<uint16_t>(cpu.PC - 2);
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
            const uint8_t v = portIn(cpu, cpu.C);
            if constexpr (y != 6) reg8<y>(cpu) = v;
            cpu.F = static_cast<uint8_t>(szyxpTable[v] | (cpu.F & flagC));
            return 12;
        } else if constexpr (z == 1) {  // OUT (C),r; OUT (C),0 for y = 6
            if constexpr (y == 6)
                portOut(cpu, cpu.C, 0);
            else
                portOut(cpu, cpu.C, reg8<y>(cpu));
            return 12;
        } else if constexpr (z == 2) {
            if constexpr (q == 0)  // SBC HL,ss
                setHL(cpu, alu::sbc16(cpu, hl(cpu), getRR<p>(cpu)));
            else  // ADC HL,ss
                setHL(cpu, alu::adc16(cpu, hl(cpu), getRR<p>(cpu)));
            return 15;
        } else if constexpr (z == 3) {
            const uint16_t nn = fetch16(cpu);
            if constexpr (q == 0)  // LD (nn),dd
                writeWord(cpu, nn, getRR<p>(cpu));
            else  // LD dd,(nn)
                setRR<p>(cpu, readWord(cpu, nn));
            return 20;
        } else if constexpr (z == 4) {  // NEG
            uint8_t f;
            cpu.A = alu::subFlags(0, cpu.A, 0, f);
            cpu.F = f;
            return 8;
        } else if constexpr (z == 5) {  // RETN; RETI for y = 1
            cpu.PC = pop(cpu);
            if constexpr (y != 1) cpu.iff1 = cpu.iff2;  // RETN; RETI leaves the flip-flops
            return 14;
        } else if constexpr (z == 6) {  // IM 0  IM 1  IM 2
            constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            cpu.interruptMode = modes[y];
            return 8;
        } else {
            if constexpr (y == 0) {  // LD I,A
                cpu.I = cpu.A;
                return 9;
            } else if constexpr (y == 1) {  // LD R,A
                cpu.R = cpu.A;
                return 9;
            } else if constexpr (y == 2 || y == 3) {  // LD A,I  LD A,R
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
                cpu.F = static_cast<uint8_t>(szyxpTable[cpu.A] | (cpu.F & flagC));
                return 18;
            } else {  // ED 77, ED 7F: no operation
                return 8;
            }
        }
    } else if constexpr (x == 2 && z <= 3 && y >= 4) {  // the block instructions
        constexpr int dir = (y & 1) ? -1 : 1;
        return blockOp<z, dir, (y >= 6)>(cpu);
    } else if constexpr (Op == 0xCB || Op == 0xDD || Op == 0xED || Op == 0xFD) {
        // A prefix after ED: the ED is dropped and the byte begins a new instruction.
        cpu.PC = static_cast<uint16_t>(cpu.PC - 1);
        return 4;
    } else {  // the rest of the table: no operation, 8 T-states
        return 8;
    }
}

template <unsigned Op>
struct PickEd {
    static constexpr InstructionRoutine routine = &edOp<Op>;
};

}  // namespace
}  // namespace ops

const DispatchTable edTable = ops::makeTable<ops::PickEd>(std::make_index_sequence<256>{});

}  // namespace vexo
