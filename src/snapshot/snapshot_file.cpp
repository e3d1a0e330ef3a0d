/*
 * Saves a machine to a snapshot, loads one back, and decides which path later saves go next to.
 * Loading reads the bytes, holds the processor, restores the records and memories, then reports
 * any problem and closes the tape. A load that brings the records back also rewrites
 * savePathOverride, which saveBasePath consults under the same lock.
 */
#include "snapshot/snapshot_file.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "base/file_io.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "media/tape_deck.h"
#include "snapshot/snapshot_format.h"

namespace vexo {

namespace {

namespace fs = std::filesystem;

// The search stops at the array's end, so a currentFile filled without a terminator gives all
// currentFileSize characters.
std::string currentFileText(MachineContext& m) {
    const char* text = m.currentFile;
    return std::string(text, std::find(text, text + currentFileSize, '\0'));
}

}  // namespace

// Only the folder must exist, not the file. The error_code form makes a failed lookup count as
// unusable instead of throwing.
bool isUsableSavePath(const std::string& path) {
    if (path.empty()) return false;
    const fs::path p(path);
    if (!p.is_absolute() || !p.has_filename()) return false;
    std::error_code error;
    return fs::is_directory(p.parent_path(), error);
}

// The override applies only while currentFile still equals the restored path. Once another file
// becomes current, the comparison fails and that file's path is returned.
std::string saveBasePath(MachineContext& m) {
    const std::string current = currentFileText(m);
    std::lock_guard<std::mutex> guard(m.savePathOverride.lock);
    if (m.savePathOverride.active && current == m.savePathOverride.storedPath) return m.savePathOverride.replacement;
    return current;
}

void resetSavePathOverride(MachineContext& m) {
    std::lock_guard<std::mutex> guard(m.savePathOverride.lock);
    m.savePathOverride.active = false;
    m.savePathOverride.storedPath.clear();
    m.savePathOverride.replacement.clear();
}

bool saveSnapshot(MachineContext& m, const std::string& path) {
    const std::vector<uint8_t> file = buildSnapshot(m);
    return replaceFileBytes(path, file) == FileWriteResult::ok;
}

std::string snapshotProblem(std::span<const uint8_t> bytes) {
    const int version = checkSnapshotHeader(bytes);
    if (version == snapshotUnknown) return snapshotBadHeaderText;
    // The records come back only from a file that holds the processor and context images.
    const SnapshotBlockPlace context = snapshotBlockPlace(version, SnapshotBlock::machineContext);
    // Only the end of the context block matters here, so a file cut off within the memories still
    // passes.
    if (bytes.size() < context.offset + context.size) return snapshotTooShortText;
    return {};
}

void restoreSnapshotFile(MachineContext& m, const std::string& path, std::span<const uint8_t> bytes) {
    holdProcessor(m);
    const SnapshotRestoreResult result = restoreSnapshot(m, bytes);
    if (result.recordsRestored) {
        // currentFile keeps the stored path for the information screen;
        // saves go next to it only when that path is usable here.
        std::lock_guard<std::mutex> guard(m.savePathOverride.lock);
        m.savePathOverride.active = !isUsableSavePath(result.storedCurrentFile);
        m.savePathOverride.storedPath = result.storedCurrentFile;
        std::error_code error;
        // Made absolute so a later change of working directory cannot move the saves; if that
        // fails, the path is kept as given.
        const fs::path own = fs::absolute(path, error);
        m.savePathOverride.replacement = error ? path : own.string();
    }
    // The order matters: a bad header also leaves recordsRestored false, and a file too short for
    // the records also has the status truncated.
    if (result.status == SnapshotRestoreStatus::badHeader) {
        reportDeviceEvent(
            m, {DeviceEventKind::snapshotNotLoaded, snapshotLoadCaption, snapshotBadHeaderText, MessageIcon::warning});
    } else if (!result.recordsRestored) {
        reportDeviceEvent(
            m, {DeviceEventKind::snapshotNotLoaded, snapshotLoadCaption, snapshotTooShortText, MessageIcon::warning});
    } else if (result.status == SnapshotRestoreStatus::truncated) {
        reportDeviceEvent(
            m, {DeviceEventKind::snapshotNotLoaded, snapshotLoadCaption, snapshotTruncatedText, MessageIcon::warning});
    }
    if (tapeInserted(m)) closeTape(m);
}

bool loadSnapshot(MachineContext& m, const std::string& path) {
    // Never more than a version 1.2 file; longer files are read that far.
    const auto bytes = readFileBytes(path, snapshotFileSize(snapshotVersion12));
    if (!bytes) {
        reportDeviceEvent(m, {DeviceEventKind::snapshotNotLoaded, snapshotLoadCaption, snapshotOpenErrorText});
        if (tapeInserted(m)) closeTape(m);
        return false;
    }
    restoreSnapshotFile(m, path, *bytes);
    // Applies the same size test as the restore, so a truncated file whose records came back still
    // returns true.
    return snapshotProblem(*bytes).empty();
}

}  // namespace vexo
