// Routines of the main dispatch table, one per unprefixed opcode, decoded at
// compile time from the opcode's x/y/z fields, on the state given (the
// processor record, or the run loop's local registers). A header so that the
// DD and FD tables and the run loop can use the same routines.
#pragma once

#include "cpu/operands.h"

namespace vexo {
namespace ops {

namespace mainDetail {

constexpr auto relaxed = std::memory_order_relaxed;

template <class S>
VEXO_HOT_INLINE int32_t jumpRelative(S& s, bool taken, int32_t takenT, int32_t notTakenT) {
    const int8_t e = static_cast<int8_t>(fetch8(s));
    if (!taken) return notTakenT;
    s.PC = static_cast<uint16_t>(s.PC + e);
    return takenT;
}

// RLCA RRCA RLA RRA DAA CPL SCF CCF by y.
template <unsigned Y, class S>
VEXO_HOT_INLINE int32_t accumulatorMisc(S& s) {
    const uint8_t a = s.A;
    const uint8_t keep = s.F & (flagS | flagZ | flagP);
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
            r = static_cast<uint8_t>((a << 1) | (s.F & flagC));
        } else {
            c = a & 1;
            r = static_cast<uint8_t>((a >> 1) | ((s.F & flagC) << 7));
        }
        // Y and X come from A as it was before the rotation.
        s.A = r;
        s.F = static_cast<uint8_t>(keep | yx | c);
    } else if constexpr (Y == 4) {
        const unsigned k = ((s.F & flagH) ? 1u : 0u) + ((s.F & flagC) ? 2u : 0u) + ((s.F & flagN) ? 4u : 0u);
        const uint32_t e = daaTable[a + 256 * k];
        s.A = static_cast<uint8_t>(e);
        s.F = static_cast<uint8_t>(szyxpTable[s.A] | (s.F & (flagH | flagN)) | ((e >> 8) & 1));
    } else if constexpr (Y == 5) {
        s.A = static_cast<uint8_t>(~a);
        s.F = static_cast<uint8_t>((s.F & (flagS | flagZ | flagP | flagC)) | flagH | flagN | (s.A & (flagY | flagX)));
    } else if constexpr (Y == 6) {
        s.F = static_cast<uint8_t>(keep | yx | flagC);
    } else {
        const uint8_t oldC = s.F & flagC;
        s.F = static_cast<uint8_t>(keep | yx | (oldC ? flagH : 0) | (oldC ^ flagC));
    }
    return 4;
}

}  // namespace mainDetail

using namespace mainDetail;

template <unsigned Op, class S>
VEXO_HOT_INLINE int32_t mainOp(S& s) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (Op == 0x76) {
            cpu.halted.store(1, relaxed);
            return 4;
        } else if constexpr (z == 6) {
            reg8<y>(s) = busRead(s, hl(s));
            return 7;
        } else if constexpr (y == 6) {
            busWrite(s, hl(s), reg8<z>(s));
            return 7;
        } else {
            if constexpr (y != z) reg8<y>(s) = reg8<z>(s);
            return 4;
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {
            alu::accumulatorOp<y>(s, busRead(s, hl(s)));
            return 7;
        } else {
            alu::accumulatorOp<y>(s, reg8<z>(s));
            return 4;
        }
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {
                return 4;
            } else if constexpr (y == 1) {
                std::swap(s.A, s.altA);
                std::swap(s.F, s.altF);
                return 4;
            } else if constexpr (y == 2) {
                s.B = static_cast<uint8_t>(s.B - 1);
                return jumpRelative(s, s.B != 0, 13, 8);
            } else if constexpr (y == 3) {
                return jumpRelative(s, true, 12, 12);
            } else {
                return jumpRelative(s, condition<y - 4>(s), 12, 7);
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                setRR<p>(s, fetch16(s));
                return 10;
            } else {
                setHL(s, alu::add16(s, hl(s), getRR<p>(s)));
                return 11;
            }
        } else if constexpr (z == 2) {
            if constexpr (Op == 0x02) {
                busWrite(s, bc(s), s.A);
                return 7;
            } else if constexpr (Op == 0x12) {
                busWrite(s, de(s), s.A);
                return 7;
            } else if constexpr (Op == 0x22) {
                writeWord(s, fetch16(s), hl(s));
                return 16;
            } else if constexpr (Op == 0x32) {
                busWrite(s, fetch16(s), s.A);
                return 13;
            } else if constexpr (Op == 0x0A) {
                s.A = busRead(s, bc(s));
                return 7;
            } else if constexpr (Op == 0x1A) {
                s.A = busRead(s, de(s));
                return 7;
            } else if constexpr (Op == 0x2A) {
                setHL(s, readWord(s, fetch16(s)));
                return 16;
            } else {
                s.A = busRead(s, fetch16(s));
                return 13;
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0)
                setRR<p>(s, static_cast<uint16_t>(getRR<p>(s) + 1));
            else
                setRR<p>(s, static_cast<uint16_t>(getRR<p>(s) - 1));
            return 6;
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                const uint16_t a = hl(s);
                const uint8_t v = busRead(s, a);
                busWrite(s, a, z == 4 ? alu::inc8(s, v) : alu::dec8(s, v));
                return 11;
            } else {
                reg8<y>(s) = z == 4 ? alu::inc8(s, reg8<y>(s)) : alu::dec8(s, reg8<y>(s));
                return 4;
            }
        } else if constexpr (z == 6) {
            if constexpr (y == 6) {
                const uint16_t a = hl(s);
                busWrite(s, a, fetch8(s));
                return 10;
            } else {
                reg8<y>(s) = fetch8(s);
                return 7;
            }
        } else {
            return accumulatorMisc<y>(s);
        }
    } else {  // x == 3
        if constexpr (z == 0) {
            if (!condition<y>(s)) return 5;
            s.PC = pop(s);
            return 11;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                setQQ<p>(s, pop(s));
                return 10;
            } else if constexpr (p == 0) {
                s.PC = pop(s);
                return 10;
            } else if constexpr (p == 1) {
                std::swap(s.B, s.altB);
                std::swap(s.C, s.altC);
                std::swap(s.D, s.altD);
                std::swap(s.E, s.altE);
                std::swap(s.H, s.altH);
                std::swap(s.L, s.altL);
                return 4;
            } else if constexpr (p == 2) {
                s.PC = hl(s);
                return 4;
            } else {
                s.SP = hl(s);
                return 6;
            }
        } else if constexpr (z == 2) {
            const uint16_t nn = fetch16(s);
            if (condition<y>(s)) s.PC = nn;
            return 10;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                s.PC = fetch16(s);
                return 10;
            } else if constexpr (y == 1) {
                return prefixed(s, 1);
            } else if constexpr (y == 2) {
                const uint8_t n = fetch8(s);
                busOut(s, n, s.A);
                return 11;
            } else if constexpr (y == 3) {
                const uint8_t n = fetch8(s);
                s.A = busIn(s, n);
                return 11;
            } else if constexpr (y == 4) {
                const uint16_t v = readWord(s, s.SP);
                writeWord(s, s.SP, hl(s));
                setHL(s, v);
                return 19;
            } else if constexpr (y == 5) {
                std::swap(s.D, s.H);
                std::swap(s.E, s.L);
                return 4;
            } else if constexpr (y == 6) {
                s.iff1 = s.iff2 = 0;
                return 4;
            } else {
                s.iff1 = s.iff2 = 1;
                return 4;
            }
        } else if constexpr (z == 4) {
            const uint16_t nn = fetch16(s);
            if (!condition<y>(s)) return 10;
            push(s, s.PC);
            s.PC = nn;
            return 17;
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                push(s, getQQ<p>(s));
                return 10;
            } else if constexpr (p == 0) {
                const uint16_t nn = fetch16(s);
                push(s, s.PC);
                s.PC = nn;
                return 17;
            } else if constexpr (p == 1) {
                return prefixed(s, 3) + 4;
            } else if constexpr (p == 2) {
                return prefixed(s, 2);
            } else {
                return prefixed(s, 4) + 4;
            }
        } else if constexpr (z == 6) {
            alu::accumulatorOp<y>(s, fetch8(s));
            return 7;
        } else {
            push(s, s.PC);
            s.PC = Op & 0x38;
            return 11;
        }
    }
}

// The routine on the processor record, as the tables hold it.
template <unsigned Op>
int32_t mainRecordOp() {
    return mainOp<Op>(cpu);
}

}  // namespace ops
}  // namespace vexo
