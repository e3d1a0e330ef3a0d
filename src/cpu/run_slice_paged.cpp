// The slice for the paged bus, with its page handlers.
#include "cpu/run_slice.h"

namespace vexo {

bool runSlicePaged(int64_t& budgetLeft) { return run_slice::runSlice<false>(budgetLeft); }

}  // namespace vexo
