// Routines of the main dispatch table, one per unprefixed opcode, decoded at
// compile time from the opcode's x/y/z fields. A header so that the DD and FD
// tables can hold the same routines for the opcodes they do not change.
#pragma once

#include "cpu/operands.h"

namespace vexo {
namespace ops {

namespace mainDetail {

constexpr auto relaxed = std::memory_order_relaxed;

inline int32_t jumpRelative(bool taken, int32_t takenT, int32_t notTakenT) {
    const int8_t e = static_cast<int8_t>(fetch8());
    if (!taken) return notTakenT;
    cpu.PC = static_cast<uint16_t>(cpu.PC + e);
    return takenT;
}

// RLCA RRCA RLA RRA DAA CPL SCF CCF by y.
template <unsigned Y>
inline int32_t accumulatorMisc() {
    const uint8_t a = cpu.A;
    const uint8_t keep = cpu.F & (flagS | flagZ | flagP);
    const uint8_t yx = a & (flagY | flagX);
    if constexpr (Y <= 3) {
        uint8_t r, c;
        if constexpr (Y == 0) {
            c = a >> 7;
            r = static_cast<uint8_t>((a << 1) | c);
        } else if constexpr (Y == 1) {
            c = a & 1;
            r = static_cast<uint8_t>((a >> 1) | (c << 7));
        } else if constexpr (Y == 2) {
            c = a >> 7;
            r = static_cast<uint8_t>((a << 1) | (cpu.F & flagC));
        } else {
            c = a & 1;
            r = static_cast<uint8_t>((a >> 1) | ((cpu.F & flagC) << 7));
        }
        // Y and X come from A as it was before the rotation.
        cpu.A = r;
        cpu.F = static_cast<uint8_t>(keep | yx | c);
    } else if constexpr (Y == 4) {
        const unsigned k = ((cpu.F & flagH) ? 1u : 0u) + ((cpu.F & flagC) ? 2u : 0u) + ((cpu.F & flagN) ? 4u : 0u);
        const uint32_t e = daaTable[a + 256 * k];
        cpu.A = static_cast<uint8_t>(e);
        cpu.F = static_cast<uint8_t>(szyxpTable[cpu.A] | (cpu.F & (flagH | flagN)) | ((e >> 8) & 1));
    } else if constexpr (Y == 5) {
        cpu.A = static_cast<uint8_t>(~a);
        cpu.F =
            static_cast<uint8_t>((cpu.F & (flagS | flagZ | flagP | flagC)) | flagH | flagN | (cpu.A & (flagY | flagX)));
    } else if constexpr (Y == 6) {
        cpu.F = static_cast<uint8_t>(keep | yx | flagC);
    } else {
        const uint8_t oldC = cpu.F & flagC;
        cpu.F = static_cast<uint8_t>(keep | yx | (oldC ? flagH : 0) | (oldC ^ flagC));
    }
    return 4;
}

}  // namespace mainDetail

using namespace mainDetail;

template <unsigned Op>
int32_t mainOp() {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (Op == 0x76) {
            cpu.halted.store(1, relaxed);
            return 4;
        } else if constexpr (z == 6) {
            reg8<y>() = readByte(hl());
            return 7;
        } else if constexpr (y == 6) {
            writeByte(hl(), reg8<z>());
            return 7;
        } else {
            if constexpr (y != z) reg8<y>() = reg8<z>();
            return 4;
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {
            alu::accumulatorOp<y>(readByte(hl()));
            return 7;
        } else {
            alu::accumulatorOp<y>(reg8<z>());
            return 4;
        }
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {
                return 4;
            } else if constexpr (y == 1) {
                std::swap(cpu.A, cpu.altA);
                std::swap(cpu.F, cpu.altF);
                return 4;
            } else if constexpr (y == 2) {
                cpu.B = static_cast<uint8_t>(cpu.B - 1);
                return jumpRelative(cpu.B != 0, 13, 8);
            } else if constexpr (y == 3) {
                return jumpRelative(true, 12, 12);
            } else {
                return jumpRelative(condition<y - 4>(), 12, 7);
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                setRR<p>(fetch16());
                return 10;
            } else {
                setHL(alu::add16(hl(), getRR<p>()));
                return 11;
            }
        } else if constexpr (z == 2) {
            if constexpr (Op == 0x02) {
                writeByte(bc(), cpu.A);
                return 7;
            } else if constexpr (Op == 0x12) {
                writeByte(de(), cpu.A);
                return 7;
            } else if constexpr (Op == 0x22) {
                writeWord(fetch16(), hl());
                return 16;
            } else if constexpr (Op == 0x32) {
                writeByte(fetch16(), cpu.A);
                return 13;
            } else if constexpr (Op == 0x0A) {
                cpu.A = readByte(bc());
                return 7;
            } else if constexpr (Op == 0x1A) {
                cpu.A = readByte(de());
                return 7;
            } else if constexpr (Op == 0x2A) {
                setHL(readWord(fetch16()));
                return 16;
            } else {
                cpu.A = readByte(fetch16());
                return 13;
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0)
                setRR<p>(static_cast<uint16_t>(getRR<p>() + 1));
            else
                setRR<p>(static_cast<uint16_t>(getRR<p>() - 1));
            return 6;
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                const uint16_t a = hl();
                const uint8_t v = readByte(a);
                writeByte(a, z == 4 ? alu::inc8(v) : alu::dec8(v));
                return 11;
            } else {
                reg8<y>() = z == 4 ? alu::inc8(reg8<y>()) : alu::dec8(reg8<y>());
                return 4;
            }
        } else if constexpr (z == 6) {
            if constexpr (y == 6) {
                const uint16_t a = hl();
                writeByte(a, fetch8());
                return 10;
            } else {
                reg8<y>() = fetch8();
                return 7;
            }
        } else {
            return accumulatorMisc<y>();
        }
    } else {  // x == 3
        if constexpr (z == 0) {
            if (!condition<y>()) return 5;
            cpu.PC = pop();
            return 11;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                setQQ<p>(pop());
                return 10;
            } else if constexpr (p == 0) {
                cpu.PC = pop();
                return 10;
            } else if constexpr (p == 1) {
                std::swap(cpu.B, cpu.altB);
                std::swap(cpu.C, cpu.altC);
                std::swap(cpu.D, cpu.altD);
                std::swap(cpu.E, cpu.altE);
                std::swap(cpu.H, cpu.altH);
                std::swap(cpu.L, cpu.altL);
                return 4;
            } else if constexpr (p == 2) {
                cpu.PC = hl();
                return 4;
            } else {
                cpu.SP = hl();
                return 6;
            }
        } else if constexpr (z == 2) {
            const uint16_t nn = fetch16();
            if (condition<y>()) cpu.PC = nn;
            return 10;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                cpu.PC = fetch16();
                return 10;
            } else if constexpr (y == 1) {
                return executeNext(1);
            } else if constexpr (y == 2) {
                const uint8_t n = fetch8();
                portOut(n, cpu.A);
                return 11;
            } else if constexpr (y == 3) {
                const uint8_t n = fetch8();
                cpu.A = portIn(n);
                return 11;
            } else if constexpr (y == 4) {
                const uint16_t v = readWord(cpu.SP);
                writeWord(cpu.SP, hl());
                setHL(v);
                return 19;
            } else if constexpr (y == 5) {
                std::swap(cpu.D, cpu.H);
                std::swap(cpu.E, cpu.L);
                return 4;
            } else if constexpr (y == 6) {
                cpu.iff1 = cpu.iff2 = 0;
                return 4;
            } else {
                cpu.iff1 = cpu.iff2 = 1;
                return 4;
            }
        } else if constexpr (z == 4) {
            const uint16_t nn = fetch16();
            if (!condition<y>()) return 10;
            push(cpu.PC);
            cpu.PC = nn;
            return 17;
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                push(getQQ<p>());
                return 10;
            } else if constexpr (p == 0) {
                const uint16_t nn = fetch16();
                push(cpu.PC);
                cpu.PC = nn;
                return 17;
            } else if constexpr (p == 1) {
                return executeNext(3) + 4;
            } else if constexpr (p == 2) {
                return executeNext(2);
            } else {
                return executeNext(4) + 4;
            }
        } else if constexpr (z == 6) {
            alu::accumulatorOp<y>(fetch8());
            return 7;
        } else {
            push(cpu.PC);
            cpu.PC = Op & 0x38;
            return 11;
        }
    }
}

}  // namespace ops
}  // namespace vexo
