#include "machine/processor_hold.h"

#include "cpu/default_processor.h"
#include "cpu/pacing.h"
#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr int parkWaitLimitMs = 1000;

}  // namespace

void waitForProcessorParked() {
    for (int waited = 0; waited < parkWaitLimitMs && !processorParked(cpu); ++waited) platform().sleepMs(1);
}

void holdProcessor() {
    machine().processorHeld.store(1);
    platform().sleepMs(holdWaitMs);
    waitForProcessorParked();
}

}  // namespace vexo
