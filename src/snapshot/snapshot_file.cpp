#include "machine/processor_hold.h"
#include "snapshot/snapshot_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "host/platform.h"
#include "snapshot/snapshot_format.h"

namespace vexo {

namespace {

namespace fs = std::filesystem;

constexpr int holdWaitMs = 100;

std::atomic<long long> writeFaultAfter{-1};

// Set by a snapshot load whose stored currentFile cannot be used for saving.
struct SavePathOverride {
    std::mutex lock;
    std::string storedPath;   // what currentFile holds after that load
    std::string replacement;  // the snapshot's own path
    bool active = false;
};
SavePathOverride savePathOverride;

std::string currentFileText() {
    const MachineContext& m = machine();
    const char* text = m.currentFile;
    return std::string(text, std::find(text, text + currentFileSize, '\0'));
}

}  // namespace

bool replaceFileWithBytes(const std::string& path, std::span<const uint8_t> bytes) {
    const fs::path target(path);
    std::random_device entropy;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(entropy()));
    fs::path temporary = target;
    temporary += suffix;

    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        const long long faultAt = writeFaultAfter.load();
        size_t done = 0;
        bool fault = false;
        while (file && done < bytes.size()) {
            size_t chunk = std::min<size_t>(bytes.size() - done, 16384);
            if (faultAt >= 0 && done + chunk > static_cast<size_t>(faultAt)) {
                chunk = static_cast<size_t>(faultAt) - done;
                fault = true;
            }
            file.write(reinterpret_cast<const char*>(bytes.data() + done), static_cast<std::streamsize>(chunk));
            done += chunk;
            if (fault) break;
        }
        file.flush();
        written = file.good() && !fault;
    }
    std::error_code error;
    if (written) fs::rename(temporary, target, error);
    if (!written || error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> readFilePrefix(const std::string& path, size_t limit) {
    std::error_code error;
    if (fs::is_directory(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes(limit);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

void setSnapshotWriteFaultAfter(long long bytes) { writeFaultAfter.store(bytes); }

bool isUsableSavePath(const std::string& path) {
    if (path.empty()) return false;
    const fs::path p(path);
    if (!p.is_absolute() || !p.has_filename()) return false;
    std::error_code error;
    return fs::is_directory(p.parent_path(), error);
}

std::string saveBasePath() {
    const std::string current = currentFileText();
    std::lock_guard<std::mutex> guard(savePathOverride.lock);
    if (savePathOverride.active && current == savePathOverride.storedPath) return savePathOverride.replacement;
    return current;
}

void resetSavePathOverride() {
    std::lock_guard<std::mutex> guard(savePathOverride.lock);
    savePathOverride.active = false;
    savePathOverride.storedPath.clear();
    savePathOverride.replacement.clear();
}

bool saveSnapshot(const std::string& path) {
    const std::vector<uint8_t> file = buildSnapshot();
    return replaceFileWithBytes(path, file);
}

bool loadSnapshot(const std::string& path) {
    bool used = false;
    // Never more than a version 1.1 file; longer files are read that far.
    const auto bytes = readFilePrefix(path, snapshotFileSize(snapshotVersion11));
    if (!bytes) {
        platform().messageBox(snapshotLoadCaption, snapshotOpenErrorText, MessageIcon::none, MessageButtons::ok);
    } else {
        holdProcessor();
        const SnapshotRestoreResult result = restoreSnapshot(*bytes);
        used = result.recordsRestored;
        if (result.recordsRestored) {
            // currentFile keeps the stored path for the information screen;
            // saves go next to it only when that path is usable here.
            std::lock_guard<std::mutex> guard(savePathOverride.lock);
            savePathOverride.active = !isUsableSavePath(result.storedCurrentFile);
            savePathOverride.storedPath = result.storedCurrentFile;
            std::error_code error;
            const fs::path own = fs::absolute(path, error);
            savePathOverride.replacement = error ? path : own.string();
        }
        if (result.status == SnapshotRestoreStatus::badHeader) {
            platform().messageBox(snapshotLoadCaption, snapshotBadHeaderText, MessageIcon::warning);
        } else if (result.status == SnapshotRestoreStatus::truncated) {
            platform().messageBox(snapshotLoadCaption, snapshotTruncatedText, MessageIcon::warning);
        }
    }
    if (tapeInserted()) closeTape();
    platform().sleepMs(holdWaitMs);
    return used;
}


}  // namespace vexo
