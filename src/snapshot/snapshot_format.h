// The snapshot file of the live machine: building it from the machine's
// records and memories, and restoring them from it. The byte layout is in
// formats/snapshot_layout.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/snapshot_layout.h"

namespace vexo {

struct MachineContext;

// The version 1.2 file of the live machine, processor and timer.
std::vector<uint8_t> buildSnapshot(MachineContext& m);
// The same into `file`, replacing what it held and reusing its storage.
void buildSnapshot(MachineContext& m, std::vector<uint8_t>& file);

enum class SnapshotRestoreStatus {
    restored,   // every block came back
    badHeader,  // nothing but the timer defaults was touched
    truncated,  // the file ended early; what it holds was restored (see below)
};

struct SnapshotRestoreResult {
    SnapshotRestoreStatus status = SnapshotRestoreStatus::badHeader;
    int version = snapshotUnknown;
    size_t expectedSize = 0;  // size the header's version asks for
    size_t actualSize = 0;
    bool recordsRestored = false;   // registers, context, timer came back
    std::string storedCurrentFile;  // currentFile as the snapshot holds it
};

// Rebuilds the machine from a snapshot's bytes (the processor is held and
// the machine cleared by the caller). The timer goes to its version 1.0
// defaults first. A file that ends inside the timer, processor or context
// images restores none of the records and leaves the mode alone; one that
// ends inside the latches switches the mode and replays its latch defaults;
// memories take what the file holds and keep their cleared contents beyond it.
// Mode install and latch replay go through the machine layer; the session
// sets the window title and menu marks from the restored state afterwards.
SnapshotRestoreResult restoreSnapshot(MachineContext& m, std::span<const uint8_t> bytes);

}  // namespace vexo
