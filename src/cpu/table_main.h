// Routines of the main dispatch table, one per unprefixed opcode, decoded at
// compile time from the opcode's x/y/z fields (x = bits 7-6, y = 5-3, z = 2-0;
// p = y >> 1, q = y & 1), on the state given (the processor record, or the
// run loop's local registers). Each branch names its instructions in Zilog
// syntax: r, r' are B C D E H L A by code; dd, ss are BC DE HL SP; qq is
// BC DE HL AF; cc is NZ Z NC C PO PE P M. A header so that the DD and FD
// tables and the run loop can use the same routines.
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
    setWZ(s, s.PC);
    return takenT;
}

// RLCA RRCA RLA RRA DAA CPL SCF CCF by y.
template <unsigned Y, class S>
VEXO_HOT_INLINE int32_t accumulatorMisc(S& s) {
    const uint8_t a = s.A;
    const uint8_t keep = s.F & (flagS | flagZ | flagP);
    if constexpr (Y <= 3) {
        uint8_t r, c;
        if constexpr (Y == 0) {  // RLCA
            c = a >> 7;
            r = static_cast<uint8_t>((a << 1) | c);
        } else if constexpr (Y == 1) {  // RRCA
            c = a & 1;
            r = static_cast<uint8_t>((a >> 1) | (c << 7));
        } else if constexpr (Y == 2) {  // RLA
            c = a >> 7;
            r = static_cast<uint8_t>((a << 1) | (s.F & flagC));
        } else {  // RRA
            c = a & 1;
            r = static_cast<uint8_t>((a >> 1) | ((s.F & flagC) << 7));
        }
        // Y and X come from the result.
        s.A = r;
        s.F = static_cast<uint8_t>(keep | (r & (flagY | flagX)) | c);
    } else if constexpr (Y == 4) {  // DAA
        alu::decimalAdjust(s);
    } else if constexpr (Y == 5) {  // CPL
        s.A = static_cast<uint8_t>(~a);
        s.F = static_cast<uint8_t>((s.F & (flagS | flagZ | flagP | flagC)) | flagH | flagN | (s.A & (flagY | flagX)));
    } else {
        // SCF, CCF: Y and X are A's, ORed with F's own when the instruction
        // before wrote no flags (Q = 0); when it did, Q equals F and adds nothing.
        const uint8_t yx = static_cast<uint8_t>(((s.Q ^ s.F) | a) & (flagY | flagX));
        if constexpr (Y == 6) {  // SCF
            s.F = static_cast<uint8_t>(keep | yx | flagC);
        } else {  // CCF
            const uint8_t oldC = s.F & flagC;
            s.F = static_cast<uint8_t>(keep | yx | (oldC ? flagH : 0) | (oldC ^ flagC));
        }
    }
    return 4;
}

// Whether the main-table instruction of an opcode writes the flags.
constexpr FlagEffect mainFlagEffect(unsigned op) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) return FlagEffect::prefix;
    if (x == 2) return FlagEffect::writes;                              // ADD ... CP
    if (x == 3) return z == 6 ? FlagEffect::writes : FlagEffect::none;  // alu A,n
    if (x == 0) {
        // ADD HL,ss; INC r; DEC r; RLCA ... CCF
        if ((z == 1 && (y & 1)) || z == 4 || z == 5 || z == 7) return FlagEffect::writes;
    }
    return FlagEffect::none;
}

}  // namespace mainDetail

using namespace mainDetail;

template <unsigned Op, class S>
VEXO_HOT_INLINE int32_t mainOp(S& s) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (Op == 0x76) {  // HALT
            record(s).halted.store(1, relaxed);
            return 4;
        } else if constexpr (z == 6) {  // LD r,(HL)
            reg8<y>(s) = busRead(s, hl(s));
            return 7;
        } else if constexpr (y == 6) {  // LD (HL),r
            busWrite(s, hl(s), reg8<z>(s));
            return 7;
        } else {  // LD r,r'
            if constexpr (y != z) reg8<y>(s) = reg8<z>(s);
            return 4;
        }
    } else if constexpr (x == 2) {
        // ADD A,s  ADC A,s  SUB s  SBC A,s  AND s  XOR s  OR s  CP s (by y)
        if constexpr (z == 6) {  // alu A,(HL)
            alu::accumulatorOp<y>(s, busRead(s, hl(s)));
            return 7;
        } else {  // alu A,r
            alu::accumulatorOp<y>(s, reg8<z>(s));
            return 4;
        }
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {  // NOP
                return 4;
            } else if constexpr (y == 1) {  // EX AF,AF'
                std::swap(s.A, s.altA);
                std::swap(s.F, s.altF);
                return 4;
            } else if constexpr (y == 2) {  // DJNZ e
                s.B = static_cast<uint8_t>(s.B - 1);
                return jumpRelative(s, s.B != 0, 13, 8);
            } else if constexpr (y == 3) {  // JR e
                return jumpRelative(s, true, 12, 12);
            } else {  // JR cc,e (NZ Z NC C)
                return jumpRelative(s, condition<y - 4>(s), 12, 7);
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {  // LD dd,nn
                setRR<p>(s, fetch16(s));
                return 10;
            } else {  // ADD HL,ss
                const uint16_t v = hl(s);
                setWZ(s, v + 1);
                setHL(s, alu::add16(s, v, getRR<p>(s)));
                return 11;
            }
        } else if constexpr (z == 2) {
            // Stores of A leave A and the address's low byte + 1 in WZ;
            // the other accesses leave the address + 1.
            if constexpr (Op == 0x02 || Op == 0x12) {  // LD (BC),A  LD (DE),A
                const uint16_t a = Op == 0x02 ? bc(s) : de(s);
                busWrite(s, a, s.A);
                setWZ(s, (s.A << 8) | ((a + 1) & 0xFF));
                return 7;
            } else if constexpr (Op == 0x22) {  // LD (nn),HL
                const uint16_t nn = fetch16(s);
                writeWord(s, nn, hl(s));
                setWZ(s, nn + 1);
                return 16;
            } else if constexpr (Op == 0x32) {  // LD (nn),A
                const uint16_t nn = fetch16(s);
                busWrite(s, nn, s.A);
                setWZ(s, (s.A << 8) | ((nn + 1) & 0xFF));
                return 13;
            } else if constexpr (Op == 0x0A || Op == 0x1A) {  // LD A,(BC)  LD A,(DE)
                const uint16_t a = Op == 0x0A ? bc(s) : de(s);
                s.A = busRead(s, a);
                setWZ(s, a + 1);
                return 7;
            } else if constexpr (Op == 0x2A) {  // LD HL,(nn)
                const uint16_t nn = fetch16(s);
                setHL(s, readWord(s, nn));
                setWZ(s, nn + 1);
                return 16;
            } else {  // LD A,(nn)
                const uint16_t nn = fetch16(s);
                s.A = busRead(s, nn);
                setWZ(s, nn + 1);
                return 13;
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0)  // INC ss
                setRR<p>(s, static_cast<uint16_t>(getRR<p>(s) + 1));
            else  // DEC ss
                setRR<p>(s, static_cast<uint16_t>(getRR<p>(s) - 1));
            return 6;
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {  // INC (HL)  DEC (HL)
                const uint16_t a = hl(s);
                const uint8_t v = busRead(s, a);
                busWrite(s, a, z == 4 ? alu::inc8(s, v) : alu::dec8(s, v));
                return 11;
            } else {  // INC r  DEC r
                reg8<y>(s) = z == 4 ? alu::inc8(s, reg8<y>(s)) : alu::dec8(s, reg8<y>(s));
                return 4;
            }
        } else if constexpr (z == 6) {
            if constexpr (y == 6) {  // LD (HL),n
                const uint16_t a = hl(s);
                busWrite(s, a, fetch8(s));
                return 10;
            } else {  // LD r,n
                reg8<y>(s) = fetch8(s);
                return 7;
            }
        } else {  // RLCA RRCA RLA RRA DAA CPL SCF CCF
            return accumulatorMisc<y>(s);
        }
    } else {                     // x == 3
        if constexpr (z == 0) {  // RET cc
            if (!condition<y>(s)) return 5;
            s.PC = pop(s);
            setWZ(s, s.PC);
            return 11;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {  // POP qq
                setQQ<p>(s, pop(s));
                return 10;
            } else if constexpr (p == 0) {  // RET
                s.PC = pop(s);
                setWZ(s, s.PC);
                return 10;
            } else if constexpr (p == 1) {  // EXX
                std::swap(s.B, s.altB);
                std::swap(s.C, s.altC);
                std::swap(s.D, s.altD);
                std::swap(s.E, s.altE);
                std::swap(s.H, s.altH);
                std::swap(s.L, s.altL);
                return 4;
            } else if constexpr (p == 2) {  // JP (HL)
                s.PC = hl(s);
                return 4;
            } else {  // LD SP,HL
                s.SP = hl(s);
                return 6;
            }
        } else if constexpr (z == 2) {  // JP cc,nn (WZ takes nn, jump or not)
            const uint16_t nn = fetch16(s);
            setWZ(s, nn);
            if (condition<y>(s)) s.PC = nn;
            return 10;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {  // JP nn
                s.PC = fetch16(s);
                setWZ(s, s.PC);
                return 10;
            } else if constexpr (y == 1) {  // CB prefix
                return prefixed(s, OpcodeTable::cb);
            } else if constexpr (y == 2) {  // OUT (n),A
                const uint8_t n = fetch8(s);
                setWZ(s, (s.A << 8) | ((n + 1) & 0xFF));
                busOut(s, n, s.A);
                return 11;
            } else if constexpr (y == 3) {  // IN A,(n)
                const uint8_t n = fetch8(s);
                setWZ(s, ((s.A << 8) | n) + 1);
                s.A = busIn(s, n);
                return 11;
            } else if constexpr (y == 4) {  // EX (SP),HL
                const uint16_t v = readWord(s, s.SP);
                writeWord(s, s.SP, hl(s));
                setHL(s, v);
                setWZ(s, v);
                return 19;
            } else if constexpr (y == 5) {  // EX DE,HL
                std::swap(s.D, s.H);
                std::swap(s.E, s.L);
                return 4;
            } else if constexpr (y == 6) {  // DI
                s.iff1 = s.iff2 = 0;
                return 4;
            } else {  // EI: no maskable interrupt before the next instruction
                s.iff1 = s.iff2 = 1;
                record(s).eiDelay = 1;
                return 4;
            }
        } else if constexpr (z == 4) {  // CALL cc,nn (WZ takes nn, call or not)
            const uint16_t nn = fetch16(s);
            setWZ(s, nn);
            if (!condition<y>(s)) return 10;
            push(s, s.PC);
            s.PC = nn;
            return 17;
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {  // PUSH qq
                push(s, getQQ<p>(s));
                return 11;
            } else if constexpr (p == 0) {  // CALL nn
                const uint16_t nn = fetch16(s);
                setWZ(s, nn);
                push(s, s.PC);
                s.PC = nn;
                return 17;
            } else if constexpr (p == 1) {  // DD prefix (IX)
                return prefixed(s, OpcodeTable::dd) + 4;
            } else if constexpr (p == 2) {  // ED prefix
                return prefixed(s, OpcodeTable::ed);
            } else {  // FD prefix (IY)
                return prefixed(s, OpcodeTable::fd) + 4;
            }
        } else if constexpr (z == 6) {  // ADD A,n  ADC A,n  SUB n  SBC A,n  AND n  XOR n  OR n  CP n
            alu::accumulatorOp<y>(s, fetch8(s));
            return 7;
        } else {  // RST p
            push(s, s.PC);
            s.PC = Op & 0x38;
            setWZ(s, s.PC);
            return 11;
        }
    }
}

// The routine on the processor record, as the tables hold it, with its Q latch.
template <unsigned Op>
int32_t mainRecordOp(Z80State& cpu) {
    const int32_t t = mainOp<Op>(cpu);
    latchQ<mainFlagEffect(Op)>(cpu);
    return t;
}

}  // namespace ops
}  // namespace vexo
