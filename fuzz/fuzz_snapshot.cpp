// Snapshot files (versions 1.0 and 1.1): the header check and the restore
// into the machine, then a snapshot of what came back.
//
// Input: a mode byte, then the file's first bytes. Mode bit 0 clear: the file
// is those bytes as they are (short files included). Bit 0 set: the file is
// completed to the full size of the version its header names with the byte
// (mode >> 1), so the fuzzer spends its work on the header and the records
// instead of carrying 143 KB of memory blocks in every input.
#include <algorithm>
#include <array>

#include "fuzz_machine.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "snapshot/snapshot_format.h"

using namespace vexo;

namespace {

std::array<uint8_t, 146605> completed;  // the size of a version 1.1 file
std::vector<uint8_t> again;             // the snapshot taken after a restore

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineContext& m = fuzz::fuzzMachine();
    if (size == 0) return 0;
    static_assert(completed.size() == 146605);
    std::span<const uint8_t> bytes(data + 1, size - 1);
    if (data[0] & 1) {
        const int named = checkSnapshotHeader(bytes);
        const size_t full = snapshotFileSize(named == snapshotVersion10 ? snapshotVersion10 : snapshotVersion11);
        const size_t kept = std::min(bytes.size(), full);
        std::copy_n(bytes.begin(), kept, completed.begin());
        std::fill(completed.begin() + static_cast<std::ptrdiff_t>(kept),
                  completed.begin() + static_cast<std::ptrdiff_t>(full), static_cast<uint8_t>(data[0] >> 1));
        bytes = std::span<const uint8_t>(completed.data(), full);
    }
    const int version = checkSnapshotHeader(bytes);
    m.processorHeld.store(1);
    const SnapshotRestoreResult result = restoreSnapshot(m, bytes);
    if (result.version != version) __builtin_trap();
    if (version == snapshotUnknown && result.status != SnapshotRestoreStatus::badHeader) __builtin_trap();
    if (result.status == SnapshotRestoreStatus::restored && bytes.size() < snapshotFileSize(version)) __builtin_trap();
    if (result.status == SnapshotRestoreStatus::restored) {
        buildSnapshot(m, again);
        if (again.size() != snapshotFileSize(snapshotVersion11)) __builtin_trap();
    }
    return 0;
}
