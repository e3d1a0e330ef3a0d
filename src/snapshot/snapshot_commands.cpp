/*
 * Saves machine state to files named from the machine's save base path, holding the processor so
 * that memory and registers do not change during the copy. The remaining functions decide whether
 * an existing file may be overwritten, by recognizing our own formats from their bytes.
 */
#include "snapshot/snapshot_commands.h"

#include <span>
#include <vector>

#include "base/file_io.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "snapshot/snapshot_file.h"
#include "snapshot/snapshot_format.h"

namespace vexo {

void snapshotSaveCommand(MachineContext& m) {
    holdProcessor(m);
    if (!saveSnapshot(m, saveBasePath(m) + snapshotExtension)) {
        reportDeviceEvent(m, {DeviceEventKind::snapshotNotSaved, snapshotSaveCaption, snapshotSaveErrorText});
    }
    // Released on failure too, after the error report, so the machine stands still until then.
    m.processorHeld.store(0);
}

std::string memoryDumpPath(MachineContext& m) { return saveBasePath(m) + memoryDumpExtension; }

FileWriteResult memoryDumpCommand(MachineContext& m) {
    const std::string path = memoryDumpPath(m);
    const uint32_t wasHeld = holdProcessor(m);
    // RAM is copied during the hold and written to disk after it, so a slow disk does not prolong
    // the pause.
    const std::vector<uint8_t> ram(m.mainRam, m.mainRam + mainRamSize);
    m.processorHeld.store(wasHeld);
    return replaceFileBytes(path, ram);
}

bool isMemoryDump(std::span<const uint8_t> bytes) { return bytes.size() == mainRamSize; }

bool isSnapshotFile(std::span<const uint8_t> bytes) { return snapshotProblem(bytes).empty(); }

bool mayReplaceSaveFile(MachineContext& m, const std::string& path, bool (*ours)(std::span<const uint8_t>),
                        const std::string& what) {
    if (fileTypeOf(path) == FileType::missing) return true;
    // One byte more than either of our files holds tells a larger file from ours.
    const auto bytes = readFileBytes(path, snapshotFileSize(snapshotVersion11) + mainRamSize + 1);
    // A file that cannot be read counts as foreign and leads to the question.
    if (bytes && ours(*bytes)) return true;
    return reportDeviceEvent(m, {DeviceEventKind::saveFileReplaced, snapshotSaveCaption,
                                 "\"" + path + "\" is not " + what + ". Replace it?", MessageIcon::question,
                                 MessageButtons::yesNo}) == MessageAnswer::yes;
}

}  // namespace vexo
