// The processor thread's pacing: budgets of T-states handed out per 10 ms
// tick of the host's timer. The processor thread runs budgets in run(); the
// timer thread ticks; the machine's commands hold it through the
// ProcessorPacing interface while the pacing is plugged into the machine.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>

#include "cpu/processor.h"
#include "machine/processor_pacing.h"

namespace vexo {

class PacedProcessor : public ProcessorPacing {
public:
    explicit PacedProcessor(Z80State& cpu) : cpu_(cpu) {}
    PacedProcessor(const PacedProcessor&) = delete;
    PacedProcessor& operator=(const PacedProcessor&) = delete;

    Z80State& processor() { return cpu_; }

    // Releases the next budget if the run waits for it; dropped otherwise.
    void tick();
    bool tickUnlessHeld(const std::atomic<uint32_t>& held) override;
    uint32_t raiseHold(std::atomic<uint32_t>& held) override;
    bool waitUntilParked(std::chrono::milliseconds limit) override;
    // True when no run is going on or the run sits at its wait for the next
    // tick. Taking the mutex orders the thread's last memory accesses before
    // the caller's.
    bool parked();
    // Waits until a run waits for its next tick (a run that ended must have
    // been entered again), at most limit; false when none did by then.
    bool waitUntilTickWait(std::chrono::milliseconds limit);

    // Runs budgets, one per tick (or back to back while the clock is free
    // running), until a stop request ends the run; it starts with a reset.
    // The processor thread enters it again after each stop.
    void run();

private:
    bool parkedLocked() const;

    Z80State& cpu_;
    // Guards the processor's waitingForTick and inRun_.
    std::mutex mutex_;
    std::atomic<uint32_t> inRun_{0};
    // Counts the budgets released.
    std::counting_semaphore<2147483647> ticks_{0};
    // Told (under mutex_) whenever the run parks: at its tick wait or its end.
    std::condition_variable parked_;
};

}  // namespace vexo
