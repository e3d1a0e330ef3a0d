// The CB table: rotates and shifts, BIT, RES and SET on a register or (HL).
#include "cpu/operands.h"

namespace vexo {
namespace ops {
namespace {

template <unsigned Op>
int32_t cbOp() {
    constexpr unsigned x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (z == 6) {
        const uint16_t a = hl(cpu);
        const uint8_t v = readByte(a);
        if constexpr (x == 0)
            writeByte(a, alu::shiftOp<y>(cpu, v));
        else if constexpr (x == 1) {
            alu::bitTest<y>(cpu, v);
            return 12;
        } else if constexpr (x == 2)
            writeByte(a, static_cast<uint8_t>(v & ~(1u << y)));
        else
            writeByte(a, static_cast<uint8_t>(v | (1u << y)));
        return 15;
    } else {
        uint8_t& r = reg8<z>(cpu);
        if constexpr (x == 0)
            r = alu::shiftOp<y>(cpu, r);
        else if constexpr (x == 1)
            alu::bitTest<y>(cpu, r);
        else if constexpr (x == 2)
            r = static_cast<uint8_t>(r & ~(1u << y));
        else
            r = static_cast<uint8_t>(r | (1u << y));
        return 8;
    }
}

template <unsigned Op>
struct PickCb {
    static constexpr InstructionRoutine routine = &cbOp<Op>;
};

}  // namespace
}  // namespace ops

const DispatchTable cbTable = ops::makeTable<ops::PickCb>(std::make_index_sequence<256>{});

}  // namespace vexo
