// The processor thread's pacing: budgets of T-states handed out per 10 ms
// tick. The mutex and the semaphore are process-wide, for one paced
// processor per process: the hosts will own them (and the processor thread)
// once the machine is an object they drive.
#pragma once

#include <cstdint>
#include <mutex>
#include <semaphore>

#include "cpu/processor.h"

namespace vexo {

// Guards the run's handshake with the tick (waitingForTick, inRun).
extern std::mutex processorMutex;
extern std::counting_semaphore<2147483647> pacingSemaphore;

// Drains the ticks a previous machine's run left; called beside initProcessor.
void resetPacing();
// Releases the next budget if the run waits for it; dropped otherwise.
void pacingTick(Z80State& cpu);
// Runs budgets until a stop request ends the run; the processor thread calls it for ever.
void runUntilStopped(Z80State& cpu);
// True when no run is going on or the run sits at its wait for the next tick.
// Taking processorMutex orders the thread's last memory accesses before the caller's.
bool processorParked(Z80State& cpu);
// Measures T-states the host runs in 10 ms of real time (sleepMs is the platform's sleep);
// 0 after a few failed tries.
uint64_t measureHostSpeed(Z80State& cpu, void (*sleepMs)(int));

}  // namespace vexo
