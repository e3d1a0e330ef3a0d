// The slice for the paged bus, with its page handlers.
#include "cpu/run_slice.h"

namespace vexo {

int runSlicePaged(Z80State& cpu, int64_t& budgetLeft) { return run_slice::runSlice<false>(cpu, budgetLeft); }

}  // namespace vexo
