// runBudget: the execution loop. It runs slices on a local copy of the
// registers (cpu/run_slice.h), the flat one while the 16 pages form one
// contiguous 64 KB block with no handlers, the paged one otherwise, until
// the budget is spent.
#include "cpu/run_slice.h"

namespace vexo {

int runBudget(Z80State& cpu) {
    if (cpu.stopRequest.load(std::memory_order_relaxed)) return 0;
    int64_t budget = cpu.tStateBudget;
    if (budget <= 0) return 1;
    while (!(cpu.flatMemory ? runSliceFlat(cpu, budget) : runSlicePaged(cpu, budget))) {
    }
    cpu.tStateBudget = budget;
    return 1;
}

int runMarked(Z80State& cpu, int64_t& budget, const uint8_t* marks) {
    for (;;) {
        const int r = cpu.flatMemory ? runSliceFlatMarked(cpu, budget, marks) : runSlicePagedMarked(cpu, budget, marks);
        if (r != 0) return r;
    }
}

}  // namespace vexo
