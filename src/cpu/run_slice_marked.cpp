// The slices that stop before marked addresses (the debugger's breakpoints),
// both forms of the bus; compiled apart from the plain slices, which stay as
// they are.
#include "cpu/run_slice.h"

namespace vexo {

int runSliceFlatMarked(Z80State& cpu, int64_t& budgetLeft, const uint8_t* marks) {
    return run_slice::runSlice<true, true>(cpu, budgetLeft, marks);
}

int runSlicePagedMarked(Z80State& cpu, int64_t& budgetLeft, const uint8_t* marks) {
    return run_slice::runSlice<false, true>(cpu, budgetLeft, marks);
}

}  // namespace vexo
