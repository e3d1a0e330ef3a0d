#include "snapshot/snapshot_commands.h"

#include <span>
#include <vector>

#include "base/file_io.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "snapshot/snapshot_file.h"

namespace vexo {

namespace {
constexpr int holdWaitMs = 100;
}  // namespace

void snapshotSaveCommand() {
    MachineContext& m = machine();
    holdProcessor();
    if (!saveSnapshot(saveBasePath() + snapshotExtension)) {
        platform().messageBox(snapshotSaveCaption, snapshotSaveErrorText, MessageIcon::none, MessageButtons::ok);
    }
    platform().sleepMs(holdWaitMs);
    m.processorHeld.store(0);
}

void memoryDumpCommand() {
    MachineContext& m = machine();
    const uint32_t wasHeld = m.processorHeld.exchange(1);
    if (!wasHeld) platform().sleepMs(holdWaitMs);
    waitForProcessorParked();
    const std::vector<uint8_t> ram(m.mainRam, m.mainRam + mainRamSize);
    m.processorHeld.store(wasHeld);
    replaceFileBytes(saveBasePath() + memoryDumpExtension, ram);  // failures are not reported
}

}  // namespace vexo
