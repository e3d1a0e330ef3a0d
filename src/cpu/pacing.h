// The processor thread's pacing: budgets of T-states handed out per 10 ms
// tick. The handshake's mutex and semaphore are the processor record's own
// (pacingMutex, pacingTicks), so each machine is paced on its own.
#pragma once

#include <chrono>
#include <cstdint>

#include "cpu/processor.h"

namespace vexo {

// Releases the next budget if the run waits for it; dropped otherwise.
void pacingTick(Z80State& cpu);
// The same unless held is set, looked at under the pacing mutex: a hold
// raised with raisePacingHold either comes before (no budget) or after the
// release (the hold then waits for the park). True when a budget went out.
bool pacingTickUnlessHeld(Z80State& cpu, const std::atomic<uint32_t>& held);
// Sets held to 1 under the pacing mutex; returns what it was.
uint32_t raisePacingHold(Z80State& cpu, std::atomic<uint32_t>& held);
// Runs budgets until a stop request ends the run; the processor thread calls it for ever.
void runUntilStopped(Z80State& cpu);
// True when no run is going on or the run sits at its wait for the next tick.
// Taking pacingMutex orders the thread's last memory accesses before the caller's.
bool processorParked(Z80State& cpu);
// Waits until the processor is parked (as processorParked says), at most
// limit; false when it was not parked by then.
bool waitUntilParked(Z80State& cpu, std::chrono::milliseconds limit);
// Waits until a run waits for its next tick (a run that ended must have been
// entered again), at most limit; false when none did by then.
bool waitUntilTickWait(Z80State& cpu, std::chrono::milliseconds limit);

}  // namespace vexo
