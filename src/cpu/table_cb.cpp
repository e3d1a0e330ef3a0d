// The CB table: rotates and shifts, BIT, RES and SET on a register or (HL).
// x picks the group, y the shift or the bit, z the operand (B C D E H L (HL) A).
#include "cpu/operands.h"

namespace vexo {
namespace ops {
namespace {

template <unsigned Op>
int32_t cbOp(Z80State& cpu) {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (z == 6) {
        const uint16_t a = hl(cpu);
        const uint8_t v = readByte(cpu, a);
        if constexpr (x == 0)  // RLC (HL)  RRC (HL)  RL (HL)  RR (HL)  SLA (HL)  SRA (HL)  SLL (HL)  SRL (HL)
            writeByte(cpu, a, alu::shiftOp<y>(cpu, v));
        else if constexpr (x == 1) {  // BIT b,(HL): Y and X from WZ's high byte
            alu::bitTest<y>(cpu, v, static_cast<uint8_t>(cpu.WZ >> 8));
            return 12;
        } else if constexpr (x == 2)  // RES b,(HL)
            writeByte(cpu, a, static_cast<uint8_t>(v & ~(1u << y)));
        else  // SET b,(HL)
            writeByte(cpu, a, static_cast<uint8_t>(v | (1u << y)));
        return 15;
    } else {
        uint8_t& r = reg8<z>(cpu);
        if constexpr (x == 0)  // RLC r  RRC r  RL r  RR r  SLA r  SRA r  SLL r  SRL r
            r = alu::shiftOp<y>(cpu, r);
        else if constexpr (x == 1)  // BIT b,r
            alu::bitTest<y>(cpu, r);
        else if constexpr (x == 2)  // RES b,r
            r = static_cast<uint8_t>(r & ~(1u << y));
        else  // SET b,r
            r = static_cast<uint8_t>(r | (1u << y));
        return 8;
    }
}

// Shifts and BIT write the flags; RES and SET do not.
template <unsigned Op>
int32_t cbRoutine(Z80State& cpu) {
    const int32_t t = cbOp<Op>(cpu);
    latchQ<(Op >> 6) <= 1 ? FlagEffect::writes : FlagEffect::none>(cpu);
    return t;
}

template <unsigned Op>
struct PickCb {
    static constexpr InstructionRoutine routine = &cbRoutine<Op>;
};

}  // namespace
}  // namespace ops

const DispatchTable cbTable = ops::makeTable<ops::PickCb>(std::make_index_sequence<256>{});

}  // namespace vexo
