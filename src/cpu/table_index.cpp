// The DD and FD tables (IX and IY in place of HL) and the DDCB and FDCB tables
// (bit instructions on (IX+d) and (IY+d)). Opcodes an index prefix does not
// change hold the main table's routine (EX DE,HL and EXX among them: they
// keep HL); the prefix adds its 4 T-states.
#include "cpu/table_main.h"

namespace vexo {
namespace ops {
namespace {

// Opcodes with a routine of their own in the DD/FD tables.
constexpr bool indexListed(unsigned op) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    switch (op) {
        case 0x09:
        case 0x19:
        case 0x29:
        case 0x39:
        case 0x21:
        case 0x22:
        case 0x2A:
        case 0x23:
        case 0x2B:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x2C:
        case 0x2D:
        case 0x2E:
        case 0x34:
        case 0x35:
        case 0x36:
        case 0xE1:
        case 0xE5:
        case 0xE3:
        case 0xE9:
        case 0xF9:
        case 0xCB:
        case 0xDD:
        case 0xED:
        case 0xFD:
            return true;
        default:
            break;
    }
    if (x == 1 && op != 0x76) return y == 4 || y == 5 || z == 4 || z == 5 || z == 6 || y == 6;
    if (x == 2) return z == 4 || z == 5 || z == 6;
    return false;
}

// The routine's count excludes the prefix's 4. The comments name the IX forms;
// the FD table's are the same with IY.
template <int Idx, unsigned Op>
int32_t indexOp(Z80State& cpu) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1;
    uint16_t& ix = indexReg<Idx>(cpu);
    if constexpr (x == 1) {
        if constexpr (z == 6) {                                      // LD r,(IX+d)
            reg8<y>(cpu) = readByte(cpu, indexedAddress<Idx>(cpu));  // H and L are the registers themselves
            return 15;
        } else if constexpr (y == 6) {  // LD (IX+d),r
            const uint16_t a = indexedAddress<Idx>(cpu);
            writeByte(cpu, a, reg8<z>(cpu));
            return 15;
        } else {  // LD IXh,r  LD r,IXl  LD IXh,IXl ...
            if constexpr (y != z) setIndexed8<Idx, y>(cpu, getIndexed8<Idx, z>(cpu));
            return 4;
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {  // ADD A,(IX+d) ... CP (IX+d)
            alu::accumulatorOp<y>(cpu, readByte(cpu, indexedAddress<Idx>(cpu)));
            return 15;
        } else {  // ADD A,IXh ... CP IXl
            alu::accumulatorOp<y>(cpu, getIndexed8<Idx, z>(cpu));
            return 4;
        }
    } else if constexpr (x == 0) {
        if constexpr (z == 1 && (y & 1)) {  // ADD IX,pp (BC DE IX SP)
            uint16_t w;
            if constexpr (p == 2)
                w = ix;
            else
                w = getRR<p>(cpu);
            cpu.WZ = static_cast<uint16_t>(ix + 1);
            ix = alu::add16(cpu, ix, w);
            return 11;
        } else if constexpr (Op == 0x21) {  // LD IX,nn
            ix = fetch16(cpu);
            return 10;
        } else if constexpr (Op == 0x22) {  // LD (nn),IX
            const uint16_t nn = fetch16(cpu);
            writeWord(cpu, nn, ix);
            cpu.WZ = static_cast<uint16_t>(nn + 1);
            return 16;
        } else if constexpr (Op == 0x2A) {  // LD IX,(nn)
            const uint16_t nn = fetch16(cpu);
            ix = readWord(cpu, nn);
            cpu.WZ = static_cast<uint16_t>(nn + 1);
            return 16;
        } else if constexpr (Op == 0x23) {  // INC IX
            ix = static_cast<uint16_t>(ix + 1);
            return 6;
        } else if constexpr (Op == 0x2B) {  // DEC IX
            ix = static_cast<uint16_t>(ix - 1);
            return 6;
        } else if constexpr (Op == 0x34 || Op == 0x35) {  // INC (IX+d)  DEC (IX+d)
            const uint16_t a = indexedAddress<Idx>(cpu);
            const uint8_t v = readByte(cpu, a);
            writeByte(cpu, a, Op == 0x34 ? alu::inc8(cpu, v) : alu::dec8(cpu, v));
            return 19;
        } else if constexpr (Op == 0x36) {  // LD (IX+d),n
            const uint16_t a = indexedAddress<Idx>(cpu);
            writeByte(cpu, a, fetch8(cpu));
            return 15;
        } else if constexpr (z == 4) {  // INC IXh  INC IXl
            setIndexed8<Idx, y>(cpu, alu::inc8(cpu, getIndexed8<Idx, y>(cpu)));
            return 4;
        } else if constexpr (z == 5) {  // DEC IXh  DEC IXl
            setIndexed8<Idx, y>(cpu, alu::dec8(cpu, getIndexed8<Idx, y>(cpu)));
            return 4;
        } else {  // LD IXh,n  LD IXl,n
            static_assert(z == 6);
            setIndexed8<Idx, y>(cpu, fetch8(cpu));
            return 7;
        }
    } else {
        if constexpr (Op == 0xE1) {  // POP IX
            ix = pop(cpu);
            return 10;
        } else if constexpr (Op == 0xE5) {  // PUSH IX
            push(cpu, ix);
            return 11;
        } else if constexpr (Op == 0xE3) {  // EX (SP),IX
            const uint16_t v = readWord(cpu, cpu.SP);
            writeWord(cpu, cpu.SP, ix);
            ix = v;
            cpu.WZ = v;
            return 19;
        } else if constexpr (Op == 0xE9) {  // JP (IX)
            cpu.PC = ix;
            return 4;
        } else if constexpr (Op == 0xF9) {  // LD SP,IX
            cpu.SP = ix;
            return 6;
        } else if constexpr (Op == 0xCB) {  // DD CB d op / FD CB d op
            return executeIndexedBitOp(cpu, Idx == 0 ? OpcodeTable::ddcb : OpcodeTable::fdcb) - 4;
        } else {
            // Another prefix: this one is dropped and the byte begins a new
            // instruction, before which no maskable interrupt is accepted. The
            // byte is fetched again, so its count in R is taken back: R counts
            // one per byte fetched, as on the chip.
            cpu.PC = static_cast<uint16_t>(cpu.PC - 1);
            cpu.R = static_cast<uint8_t>((cpu.R & 0x80) | ((cpu.R - 1) & 0x7F));
            cpu.eiDelay = 1;
            return 0;
        }
    }
}

// DD CB d op / FD CB d op, entered with PC at d. Every form works on
// (IX+d), which WZ holds; the forms with a register code (z != 6) other than
// BIT also copy the result into that register (H and L themselves).
template <int Idx, unsigned Op>
int32_t indexBitOp(Z80State& cpu) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    const uint16_t a = indexedAddress<Idx>(cpu);
    const uint8_t v = readByte(cpu, a);
    if constexpr (x == 1) {  // BIT b,(IX+d): Y and X from the address's high byte
        alu::bitTest<y>(cpu, v, static_cast<uint8_t>(a >> 8));
        return 20;
    } else {
        uint8_t r;
        if constexpr (x == 0)  // RLC (IX+d) ... SRL (IX+d)
            r = alu::shiftOp<y>(cpu, v);
        else if constexpr (x == 2)  // RES b,(IX+d)
            r = static_cast<uint8_t>(v & ~(1u << y));
        else  // SET b,(IX+d)
            r = static_cast<uint8_t>(v | (1u << y));
        writeByte(cpu, a, r);
        if constexpr (z != 6) reg8<z>(cpu) = r;
        return 23;
    }
}

// Whether the DD/FD-table instruction of an opcode writes the flags (those
// of the main table's routines latch their own).
constexpr FlagEffect indexFlagEffect(unsigned op) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) return FlagEffect::prefix;
    if (x == 2) return FlagEffect::writes;
    if (x == 0 && ((z == 1 && (y & 1)) || z == 4 || z == 5)) return FlagEffect::writes;
    return FlagEffect::none;
}

template <int Idx, unsigned Op>
int32_t indexRoutine(Z80State& cpu) {
    const int32_t t = indexOp<Idx, Op>(cpu);
    latchQ<indexFlagEffect(Op)>(cpu);
    return t;
}

template <int Idx, unsigned Op>
int32_t indexBitRoutine(Z80State& cpu) {
    const int32_t t = indexBitOp<Idx, Op>(cpu);
    latchQ<(Op >> 6) <= 1 ? FlagEffect::writes : FlagEffect::none>(cpu);
    return t;
}

template <int Idx>
struct IndexTables {
    template <unsigned Op>
    struct Pick {
        static constexpr InstructionRoutine pick() {
            if constexpr (indexListed(Op))
                return &indexRoutine<Idx, Op>;
            else
                return &mainRecordOp<Op>;
        }
        static constexpr InstructionRoutine routine = pick();
    };
    template <unsigned Op>
    struct PickBit {
        static constexpr InstructionRoutine routine = &indexBitRoutine<Idx, Op>;
    };
};

}  // namespace
}  // namespace ops

const DispatchTable ddTable = ops::makeTable<ops::IndexTables<0>::Pick>(std::make_index_sequence<256>{});
const DispatchTable fdTable = ops::makeTable<ops::IndexTables<1>::Pick>(std::make_index_sequence<256>{});
const DispatchTable ddcbTable = ops::makeTable<ops::IndexTables<0>::PickBit>(std::make_index_sequence<256>{});
const DispatchTable fdcbTable = ops::makeTable<ops::IndexTables<1>::PickBit>(std::make_index_sequence<256>{});

}  // namespace vexo
