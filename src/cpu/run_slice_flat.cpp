// The slice for an all-RAM, contiguous 64 KB bus, addressed directly.
#include "cpu/run_slice.h"

namespace vexo {

int runSliceFlat(Z80State& cpu, int64_t& budgetLeft) { return run_slice::runSlice<true>(cpu, budgetLeft); }

}  // namespace vexo
