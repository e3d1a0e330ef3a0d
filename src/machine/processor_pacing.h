// What the machine's commands need of the host that runs its processor on
// a thread of its own: a hold that no later budget slips past, and a wait
// until the processor has parked between two budgets. The host's pacing
// (hosts/posix/paced_processor.h) implements it and plugs itself into the
// machine (MachineContext::pacing); a machine without one runs only when
// its caller runs it, so a hold takes effect at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vexo {

class ProcessorPacing {
public:
    virtual ~ProcessorPacing() = default;
    // Sets held to 1, ordered with the pacing's ticks: a tick either gave its
    // budget before or gives none. Returns what held was.
    virtual uint32_t raiseHold(std::atomic<uint32_t>& held) = 0;
    // Waits until the processor is parked (at its wait for the next budget,
    // or not running), at most limit; false when it was not parked by then.
    // The caller then sees everything the processor did.
    virtual bool waitUntilParked(std::chrono::milliseconds limit) = 0;
    // Gives the waiting processor its next budget unless held is set (looked
    // at in the same order as raiseHold); true when a budget went out.
    virtual bool tickUnlessHeld(const std::atomic<uint32_t>& held) = 0;
};

}  // namespace vexo
