/*
 * Writes machine snapshots into numbered slot files and loads them back. Slots live in a folder
 * per medium below the base folder, while the single undo file lies in the base folder itself and
 * serves all media. Slot paths are worked out anew at each call from the machine's current file,
 * so a change of medium changes the slots seen. A load first writes the running state to the undo
 * file, and an undo swaps the two.
 */
#include "session/save_states.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "boot/loader.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "session/session.h"
#include "snapshot/snapshot_format.h"

namespace vexo {

namespace fs = std::filesystem;

namespace {

// FNV-1a 32 of a path: two media of the same name in different folders keep apart.
uint32_t pathHash(const std::string& path) {
    uint32_t h = 2166136261u;
    for (unsigned char c : path) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The machine's state as a snapshot file's bytes, taken with the processor
// held as a save from the menu would be.
std::vector<uint8_t> takeState(MachineContext& m) {
    // The value from before goes back afterwards, so a processor that was already held stays held.
    const uint32_t wasHeld = holdProcessor(m);
    std::vector<uint8_t> bytes = buildSnapshot(m);
    m.processorHeld.store(wasHeld);
    return bytes;
}

bool writeState(const std::string& path, const std::vector<uint8_t>& bytes, std::string& message) {
    std::error_code error;
    // The error is not looked at here: a folder that cannot be made shows as a failure of the
    // write below, which fills in the message.
    fs::create_directories(fs::path(path).parent_path(), error);
    const FileWriteResult result = replaceFileBytes(path, bytes);
    if (result == FileWriteResult::ok) return true;
    message = "Cannot write " + path + ": " + lastWriteProblem(path, result);
    return false;
}

bool loadState(MachineContext& m, const std::string& path, std::string& message) {
    if (loadFileChecked(m, path) == LoadResult::loaded) return true;
    message = "The state in " + path + " could not be loaded.";
    return false;
}

}  // namespace

SaveStates::SaveStates(MachineContext& m, std::string folder) : m_(m), base(std::move(folder)) {}

std::string SaveStates::mediumKey() const {
    const std::string medium(m_.currentFile);
    if (medium.empty()) return "no-medium";
    std::string name = fs::path(medium).filename().string();
    // Other characters become '_', so "My Game.mzt" turns into "My_Game.mzt". The hash below is
    // taken from the untouched path, so it can still tell apart names made equal here.
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '_' && c != '.') c = '_';
    }
    // Room for the dash, eight hex digits and the ending zero, 10 bytes in all.
    char hash[16];
    std::snprintf(hash, sizeof hash, "-%08x", pathHash(medium));
    return name + hash;
}

std::string SaveStates::slotPath(int slot) const {
    return (fs::path(base) / mediumKey() / ("slot" + std::to_string(slot) + ".vexo")).string();
}

std::string SaveStates::picturePath(int slot) const {
    return (fs::path(base) / mediumKey() / ("slot" + std::to_string(slot) + ".png")).string();
}

std::string SaveStates::undoPath() const { return (fs::path(base) / "undo-load.vexo").string(); }

bool SaveStates::slotUsed(int slot) const { return fileTypeOf(slotPath(slot)) == FileType::regular; }

std::time_t SaveStates::slotTime(int slot) const {
    std::error_code error;
    const auto written = fs::last_write_time(slotPath(slot), error);
    if (error) return 0;
    // The file clock may count from another epoch than the system clock.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::system_clock::to_time_t(system);
}

bool SaveStates::save(int slot, std::string& message) {
    if (slot < 1 || slot > slotCount) return false;
    return writeState(slotPath(slot), takeState(m_), message);
}

bool SaveStates::load(int slot, std::string& message) {
    if (!slotUsed(slot)) {
        message = "Slot " + std::to_string(slot) + " is empty.";
        return false;
    }
    const std::string path = slotPath(slot);  // named before the load changes the medium
    // Without a saved undo state the load does not go ahead, and the slot is not loaded.
    if (!writeState(undoPath(), takeState(m_), message)) return false;
    return loadState(m_, path, message);
}

bool SaveStates::canUndo() const { return fileTypeOf(undoPath()) == FileType::regular; }

bool SaveStates::undoLoad(std::string& message) {
    if (!canUndo()) {
        message = "No load to undo.";
        return false;
    }
    const std::string undo = undoPath();
    // The undo file must still be read, so the present state goes beside it first and takes its
    // name only after the load succeeded.
    const std::string before = undo + ".before";
    // The state being undone becomes the one a second undo brings back.
    std::string ignored;
    writeState(before, takeState(m_), ignored);
    if (!loadState(m_, undo, message)) return false;
    std::error_code error;
    fs::rename(before, undo, error);
    return true;
}

}  // namespace vexo
