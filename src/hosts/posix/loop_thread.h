// The thread that drives a machine's loop in the window. It measures the
// host's speed, starts the machine, then paces the loop against the wall
// clock: a host that falls behind catches up without a gap, one that falls
// more than 200 ms behind drops what it lost, once. While sound streams,
// the output's fill steers the pace: a little faster while it runs low, a
// pause while it holds more than twice soundLeadMs and the sink still reads,
// so the output stays about soundLeadMs ahead of the ear however its clock
// and the wall clock differ, and no sound is dropped; a sink that has read
// nothing for half a second no longer paces the machine.
// While the clock is free running (Turbo) the loop runs as fast as the host
// allows.
//
// Other threads reach the machine through the gate: they wait for the step
// under way to end, and the loop waits for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "hosts/posix/machine_gate.h"
#include "session/emulation_loop.h"

namespace vexo {

// T-states the host runs in 10 ms of wall time on a fresh processor (at least 1).
uint64_t measureHostSpeed(Z80State& cpu);

class LoopThread {
public:
    explicit LoopThread(EmulationLoop& loop) : loop_(loop) {}
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;
    ~LoopThread();

    MachineGate& gate() { return gate_; }

    // Starts the thread; the boot program then loads startFile.
    void start(const std::string& startFile);
    // Asks the thread to end (it makes no further step); callable from
    // inside the gate. join() then waits for it (outside the gate).
    void requestStop();
    void join();

    // Sound the loop keeps ready in the output, in milliseconds of playing.
    static constexpr int soundLeadMs = 80;

private:
    void body(const std::string& startFile);
    // One round inside the gate; returns how long to sleep after it (ms).
    int round();

    EmulationLoop& loop_;
    MachineGate gate_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Wall pacing: the wall time and loop time it counts from.
    bool wallPaced_ = false;
    int32_t pacedPerTick_ = 0;
    // Where the sound sink last read, and when that changed.
    int soundReadPosition_ = -1;
    uint64_t soundReadNs_ = 0;
    uint64_t wallStartNs_ = 0, loopStart_ = 0;
    uint64_t lastPresentNs_ = 0;
};

}  // namespace vexo
