// The main dispatch table.
#include "cpu/table_main.h"

namespace vexo {
namespace ops {
namespace {
template <unsigned Op>
struct PickMain {
    static constexpr InstructionRoutine routine = &mainRecordOp<Op>;
};
}  // namespace
}  // namespace ops

const DispatchTable mainTable = ops::makeTable<ops::PickMain>(std::make_index_sequence<256>{});

}  // namespace vexo
