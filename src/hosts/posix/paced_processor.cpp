#include "hosts/posix/paced_processor.h"

namespace vexo {

void PacedProcessor::tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cpu_.waitingForTick.load() == 1) {
        cpu_.waitingForTick.store(0);
        ticks_.release();
    }
}

bool PacedProcessor::parkedLocked() const { return inRun_.load() == 0 || cpu_.waitingForTick.load() == 1; }

bool PacedProcessor::tickUnlessHeld(const std::atomic<uint32_t>& held) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held.load() != 0 || cpu_.waitingForTick.load() != 1) return false;
    cpu_.waitingForTick.store(0);
    ticks_.release();
    return true;
}

uint32_t PacedProcessor::raiseHold(std::atomic<uint32_t>& held) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A running budget ends at the next instruction boundary; the run clears
    // the request as it parks, under this mutex, so a parked processor never
    // keeps it (a snapshot taken under the hold stores the requests).
    if (!parkedLocked()) requestBudgetEnd(cpu_);
    return held.exchange(1);
}

bool PacedProcessor::parked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return parkedLocked();
}

bool PacedProcessor::waitUntilParked(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return parked_.wait_for(lock, limit, [this] { return parkedLocked(); });
}

bool PacedProcessor::waitUntilTickWait(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return parked_.wait_for(lock, limit, [this] { return cpu_.waitingForTick.load() == 1; });
}

void PacedProcessor::run() {
    struct RunMark {
        explicit RunMark(PacedProcessor& p) : p(p) { p.inRun_.store(1); }
        ~RunMark() {
            std::lock_guard<std::mutex> lock(p.mutex_);
            clearBudgetEnd(p.cpu_);
            p.inRun_.store(0);
            p.parked_.notify_all();
        }
        PacedProcessor& p;
    } mark(*this);
    Z80State& cpu = cpu_;
    requestReset(cpu);
    {
        std::lock_guard<std::mutex> lock(cpu.requestMutex);
        cpu.stopRequest.store(0);
    }
    for (;;) {
        const int32_t perTick = cpu.tStatesPerTick.load(std::memory_order_relaxed);
        if (perTick == 0) {
            // Free running never parks; a budget end asked for has ended the last budget.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                clearBudgetEnd(cpu);
            }
            cpu.tStateBudget += 40000;
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                clearBudgetEnd(cpu);
                cpu.waitingForTick.store(1);
                parked_.notify_all();
            }
            ticks_.acquire();
            // The clock may have changed while waiting; the new value counts from this refill.
            cpu.tStateBudget += cpu.tStatesPerTick.load(std::memory_order_relaxed);
        }
        if (runBudget(cpu) == 0) return;
    }
}

}  // namespace vexo
