/*
 * Paces a run by giving it one budget of T-states per tick, or fixed slices when the clock is 0.
 * The run raises waitingForTick under pacingMutex, signals parked and blocks on pacingTicks; a
 * tick clears the flag and releases the semaphore. Both sides change the flag under that mutex, so
 * one wait gets one release.
 */
#include "cpu/pacing.h"

namespace vexo {

void pacingTick(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.pacingMutex);
    if (cpu.waitingForTick.load() == 1) {
        // Cleared here and not by the woken run, so a second tick that comes before the run wakes
        // finds 0 and is dropped.
        cpu.waitingForTick.store(0);
        cpu.pacingTicks.release();
    }
}

namespace {
bool parkedLocked(const Z80State& cpu) { return cpu.inRun.load() == 0 || cpu.waitingForTick.load() == 1; }
}  // namespace

bool pacingTickUnlessHeld(Z80State& cpu, const std::atomic<uint32_t>& held) {
    std::lock_guard<std::mutex> lock(cpu.pacingMutex);
    if (held.load() != 0 || cpu.waitingForTick.load() != 1) return false;
    cpu.waitingForTick.store(0);
    cpu.pacingTicks.release();
    return true;
}

uint32_t raisePacingHold(Z80State& cpu, std::atomic<uint32_t>& held) {
    std::lock_guard<std::mutex> lock(cpu.pacingMutex);
    return held.exchange(1);
}

bool processorParked(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.pacingMutex);
    return parkedLocked(cpu);
}

bool waitUntilParked(Z80State& cpu, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(cpu.pacingMutex);
    return cpu.parked.wait_for(lock, limit, [&cpu] { return parkedLocked(cpu); });
}

bool waitUntilTickWait(Z80State& cpu, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(cpu.pacingMutex);
    return cpu.parked.wait_for(lock, limit, [&cpu] { return cpu.waitingForTick.load() == 1; });
}

namespace {
struct RunMark {
    explicit RunMark(Z80State& cpu) : cpu(cpu) { cpu.inRun.store(1); }
    ~RunMark() {
        // Without the lock, the change could fall between a waiter's test and its sleep, and the
        // notification would be lost.
        std::lock_guard<std::mutex> lock(cpu.pacingMutex);
        cpu.inRun.store(0);
        cpu.parked.notify_all();
    }
    Z80State& cpu;
};
}  // namespace

void runUntilStopped(Z80State& cpu) {
    RunMark mark(cpu);
    requestReset(cpu);
    {
        std::lock_guard<std::mutex> lock(cpu.requestMutex);
        // Drops a stop requested before this run began.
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
                cpu.parked.notify_all();
            }
            // Blocks with pacingMutex free, because a tick must take it to release the semaphore.
            cpu.pacingTicks.acquire();
            // The clock may have changed while waiting; the new value counts from this refill.
            cpu.tStateBudget += cpu.tStatesPerTick.load(std::memory_order_relaxed);
        }
        // The stop request is tested on entry to runBudget, so a run stopped during its wait ends
        // after the next tick.
        if (runBudget(cpu) == 0) return;
    }
}

}  // namespace vexo
