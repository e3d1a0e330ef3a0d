// The slices that stop before marked addresses (the debugger's breakpoints),
// both forms of the bus; compiled apart from the plain slices, which stay as
// they are.
#include "cpu/run_slice.h"

namespace vexo {

int runSliceFlatMarked(int64_t& budgetLeft, const uint8_t* marks) {
    return run_slice::runSlice<true, true>(budgetLeft, marks);
}

int runSlicePagedMarked(int64_t& budgetLeft, const uint8_t* marks) {
    return run_slice::runSlice<false, true>(budgetLeft, marks);
}

}  // namespace vexo
