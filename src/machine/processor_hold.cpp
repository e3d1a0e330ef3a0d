#include "machine/processor_hold.h"

#include <chrono>

#include "cpu/pacing.h"
#include "cpu/processor.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// A processor that does not park within this is left running (it may be
// unpaced, or no thread may answer); the command goes on as before.
constexpr std::chrono::milliseconds parkWaitLimit{1000};

}  // namespace

void waitForProcessorParked(MachineContext& m) { waitUntilParked(m.cpu, parkWaitLimit); }

uint32_t holdProcessor(MachineContext& m) {
    const uint32_t wasHeld = raisePacingHold(m.cpu, m.processorHeld);
    waitForProcessorParked(m);
    return wasHeld;
}

}  // namespace vexo
