// The snapshot file: a header and the byte images of the machine's records
// and memories in a fixed order. Version 1.1 is written; 1.0 (without the
// interval-timer block) and 1.1 are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexo {

constexpr size_t snapshotHeaderSize = 25;
inline constexpr char snapshotHeaderV10[] = "Vexo-Trun State Save 1.0";
inline constexpr char snapshotHeaderV11[] = "Vexo-Trun State Save 1.1";
constexpr int snapshotVersion10 = 0;
constexpr int snapshotVersion11 = 1;
constexpr int snapshotUnknown = 255;

// The blocks in file order.
enum class SnapshotBlock {
    header,
    intervalTimer,
    processor,
    machineContext,
    ioLatches,
    mainRam,
    textVram,
    plane1,
    plane2,
    plane3,
    infoText,
    spareVideoBuffer,
    count
};

struct SnapshotBlockPlace {
    size_t offset;
    size_t size;
};

// Offset and size of a block in a file of the version (0 = 1.0, 1 = 1.1).
// Version 1.0 has no timer block (size 0); every later block is 48 bytes earlier.
SnapshotBlockPlace snapshotBlockPlace(int version, SnapshotBlock block);
// 146557 for version 1.0, 146605 for version 1.1.
size_t snapshotFileSize(int version);

// 0 for "Vexo-Trun State Save 1.0", 1 for "... 1.1" (each followed by a 0
// byte), 255 for anything else, a header shorter than 25 bytes included.
int checkSnapshotHeader(std::span<const uint8_t> header);

// The version 1.1 file of the live machine, processor and timer.
std::vector<uint8_t> buildSnapshot();
// The same into `file`, replacing what it held and reusing its storage.
void buildSnapshot(std::vector<uint8_t>& file);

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
SnapshotRestoreResult restoreSnapshot(std::span<const uint8_t> bytes);

}  // namespace vexo
