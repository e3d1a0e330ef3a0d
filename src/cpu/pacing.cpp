#include "cpu/pacing.h"

namespace vexo {

void pacingTick(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.pacingMutex);
    if (cpu.waitingForTick.load() == 1) {
        cpu.waitingForTick.store(0);
        cpu.pacingTicks.release();
    }
}

bool processorParked(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.pacingMutex);
    return cpu.inRun.load() == 0 || cpu.waitingForTick.load() == 1;
}

namespace {
struct RunMark {
    explicit RunMark(Z80State& cpu) : cpu(cpu) { cpu.inRun.store(1); }
    ~RunMark() {
        std::lock_guard<std::mutex> lock(cpu.pacingMutex);
        cpu.inRun.store(0);
    }
    Z80State& cpu;
};
}  // namespace

void runUntilStopped(Z80State& cpu) {
    RunMark mark(cpu);
    requestReset(cpu);
    {
        std::lock_guard<std::mutex> lock(cpu.requestMutex);
        cpu.stopRequest.store(0);
    }
    for (;;) {
        const int32_t perTick = cpu.tStatesPerTick.load(std::memory_order_relaxed);
        if (perTick == 0) {
            cpu.tStateBudget += 40000;
        } else {
            {
                std::lock_guard<std::mutex> lock(cpu.pacingMutex);
                cpu.waitingForTick.store(1);
            }
            cpu.pacingTicks.acquire();
            // The clock may have changed while waiting; the new value counts from this refill.
            cpu.tStateBudget += cpu.tStatesPerTick.load(std::memory_order_relaxed);
        }
        if (runBudget(cpu) == 0) return;
    }
}

uint64_t measureHostSpeed(Z80State& cpu, void (*sleepMs)(int)) {
    // A few tries, then 0 so that the caller can look whether it should end.
    for (int tries = 0; tries < 5; ++tries) {
        // The stop that ended a failed try must not cancel this one: the
        // processor may still have been waiting for its tick when it came.
        {
            std::lock_guard<std::mutex> lock(cpu.requestMutex);
            cpu.stopRequest.store(0);
        }
        requestReset(cpu);
        setClock(cpu, 100000);
        pacingTick(cpu);
        sleepMs(10);
        const uint64_t count = getTotalTStates(cpu);
        requestStop(cpu);
        setClock(cpu, 4000);
        if (count != 0) return count;
        sleepMs(100);
    }
    return 0;
}

}  // namespace vexo
