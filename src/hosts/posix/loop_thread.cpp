#include "hosts/posix/loop_thread.h"

#include <algorithm>
#include <chrono>

#include "cpu/processor.h"
#include "machine/machine_context.h"
#include "sound/sound.h"

namespace vexo {

namespace {

using Clock = std::chrono::steady_clock;

uint64_t nowNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

constexpr uint64_t msNs = 1000000;
// The longest a round may hold the machine while the clock is free running.
constexpr int64_t freeRunChunk = 200000;
// A wall-paced host that is later than this drops the lost time once.
constexpr uint64_t wallResyncNs = 200 * msNs;
// A sink that has read nothing for this long no longer paces the machine.
constexpr uint64_t sinkStallNs = 500 * msNs;
// Pictures go to the window at most this often.
constexpr uint64_t presentEveryNs = 10 * msNs;

}  // namespace

uint64_t measureHostSpeed(Z80State& cpu) {
    // Zeroed memory runs NOPs; a reset follows so the machine starts afresh.
    setClock(cpu, 100000);
    const uint64_t before = getTotalTStates(cpu);
    const auto end = Clock::now() + std::chrono::milliseconds(10);
    while (Clock::now() < end) {
        cpu.tStateBudget = 20000;
        runBudget(cpu);
    }
    const uint64_t count = getTotalTStates(cpu) - before;
    cpu.tStateBudget = 0;
    setClock(cpu, 4000);
    requestReset(cpu);
    return std::max<uint64_t>(count, 1);
}

LoopThread::~LoopThread() {
    requestStop();
    join();
}

void LoopThread::start(const std::string& startFile) {
    stop_.store(false);
    thread_ = std::thread([this, startFile] { body(startFile); });
}

void LoopThread::requestStop() {
    stop_.store(true);
    gate_.wake();
}

void LoopThread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void LoopThread::body(const std::string& startFile) {
    MachineContext& m = loop_.session().machine;
    m.host().raiseThreadPriority();
    if (!gate_.enterForStep(stop_)) return;
    loop_.start(startFile, measureHostSpeed(m.cpu));
    gate_.leave();
    while (gate_.enterForStep(stop_)) {
        const int sleepMs = round();
        gate_.leave();
        if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
}

int LoopThread::round() {
    MachineContext& m = loop_.session().machine;
    const int32_t perTick = m.cpu.tStatesPerTick.load(std::memory_order_relaxed);  // T-states in 10 ms
    const uint64_t now = nowNs();
    int sleepMs = 2;
    uint64_t length = 0;
    if (perTick <= 0) {
        // Free running: as fast as the host allows, in chunks short enough for the window.
        length = freeRunChunk;
        sleepMs = 0;
        wallPaced_ = false;
    } else {
        const auto perMs = static_cast<uint64_t>(perTick) / 10;
        if (!wallPaced_ || perTick != pacedPerTick_) {
            wallPaced_ = true;
            pacedPerTick_ = perTick;
            wallStartNs_ = now;
            loopStart_ = loop_.now();
        }
        // The wall clock sets the pace; a host that fell behind catches up,
        // and one more than wallResyncNs behind drops what it lost, once.
        const uint64_t due = loopStart_ + (now - wallStartNs_) * perMs / msNs;
        if (due > loop_.now()) length = due - loop_.now();
        if (length > perMs * (wallResyncNs / msNs)) {
            wallStartNs_ = now;
            loopStart_ = loop_.now();
            length = perMs * 10;
        }
        // While sound streams, its fill steers the pace: an output running
        // low gets up to 2 ms more a round; see below for a full one.
        const int queuedMs = soundQueuedMs(m);
        if (const int position = soundPlayPosition(m); position != soundReadPosition_) {
            soundReadPosition_ = position;
            soundReadNs_ = now;
        }
        if (queuedMs >= 0 && !loop_.processorIdle() && m.sound->playing.load()) {
            if (queuedMs < soundLeadMs) {
                const uint64_t extra = std::min<uint64_t>(static_cast<uint64_t>(soundLeadMs - queuedMs), 2) * perMs;
                length += extra;
                loopStart_ += extra;
            } else if (queuedMs > 2 * soundLeadMs && now - soundReadNs_ < sinkStallNs) {
                // The sink is behind but reading: the machine waits for it
                // instead of making sound the stream would have to drop.
                length = 0;
                wallStartNs_ = now;
                loopStart_ = loop_.now();
            }
        }
    }
    if (length > 0) {
        loop_.run(length);
        soundStream(m);
    } else {
        loop_.applyEvents();
    }
    if (now - lastPresentNs_ >= presentEveryNs) {
        lastPresentNs_ = now;
        loop_.presentFrame();
    }
    return sleepMs;
}

}  // namespace vexo
