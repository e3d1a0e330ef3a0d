// Snapshot files (versions 1.0 and 1.1): the header check and the restore
// into the machine, then a snapshot of what came back.
#include "cpu/processor.h"
#include "fuzz_machine.h"
#include "machine/lifecycle.h"
#include "snapshot/snapshot_format.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineContext& m = fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    const int version = checkSnapshotHeader(bytes);
    m.processorHeld.store(1);
    const SnapshotRestoreResult result = restoreSnapshot(bytes);
    if (result.version != version) __builtin_trap();
    if (version == snapshotUnknown && result.status != SnapshotRestoreStatus::badHeader) __builtin_trap();
    if (result.status == SnapshotRestoreStatus::restored && size < snapshotFileSize(version)) __builtin_trap();
    const std::vector<uint8_t> again = buildSnapshot();
    if (again.size() != snapshotFileSize(snapshotVersion11)) __builtin_trap();
    return 0;
}
