#include "machine/processor_hold.h"

#include "cpu/pacing.h"
#include "cpu/processor.h"
#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr int parkWaitLimitMs = 1000;

}  // namespace

void waitForProcessorParked(MachineContext& m) {
    for (int waited = 0; waited < parkWaitLimitMs && !processorParked(m.cpu); ++waited) platform().sleepMs(1);
}

void holdProcessor(MachineContext& m) {
    m.processorHeld.store(1);
    platform().sleepMs(holdWaitMs);
    waitForProcessorParked(m);
}

}  // namespace vexo
