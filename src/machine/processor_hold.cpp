#include "machine/processor_hold.h"

#include <chrono>

#include "machine/machine_context.h"
#include "machine/processor_pacing.h"

namespace vexo {

namespace {

// A processor that does not park within this is left running (it may be
// unpaced, or no thread may answer); the command goes on as before.
constexpr std::chrono::milliseconds parkWaitLimit{1000};

}  // namespace

void waitForProcessorParked(MachineContext& m) {
    if (ProcessorPacing* pacing = m.pacing.load()) pacing->waitUntilParked(parkWaitLimit);
}

uint32_t holdProcessor(MachineContext& m) {
    ProcessorPacing* pacing = m.pacing.load();
    if (pacing == nullptr) return m.processorHeld.exchange(1);
    const uint32_t wasHeld = pacing->raiseHold(m.processorHeld);
    pacing->waitUntilParked(parkWaitLimit);
    return wasHeld;
}

}  // namespace vexo
