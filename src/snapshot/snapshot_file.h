// Snapshot files on the host: saving, loading, and the path that later
// memory dumps and snapshot saves are written next to.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vexo {

struct MachineContext;

inline constexpr const char* snapshotOpenErrorText = "DAT Open Error";
inline constexpr const char* snapshotLoadCaption = "Prog";
inline constexpr const char* snapshotBadHeaderText = "This file is not a Vexo-Trun state save (unknown header).";
inline constexpr const char* snapshotTruncatedText =
    "This state save file is shorter than its version requires; the missing part stays cleared.";
inline constexpr const char* snapshotTooShortText =
    "This state save file is too short to hold the machine's state; nothing was loaded.";

// Writes the version 1.2 snapshot of the machine to path (processor held).
// The file is written beside the target under a temporary name and renamed
// over it only when every byte went out, so a failure leaves an older file
// as it was. Returns false on any failure.
bool saveSnapshot(MachineContext& m, const std::string& path);

// Why a snapshot file's bytes cannot be used (an unknown header, or too short
// to hold the processor and machine records); empty when they can.
std::string snapshotProblem(std::span<const uint8_t> bytes);

// Restores the machine from a snapshot's bytes, read from path and found
// usable by snapshotProblem. Called by the loader after it held the
// processor, requested a reset and cleared the machine; reports a short file
// in a message box and ends by removing the tape.
void restoreSnapshotFile(MachineContext& m, const std::string& path, std::span<const uint8_t> bytes);

// Restores the machine from the snapshot at path. Called by the loader after
// it held the processor, requested a reset and cleared the machine; leaves
// the processor held for the loader's start step. Reports a file that cannot
// be opened ("DAT Open Error"), an unknown header and a short file in a
// message box; ends by removing the tape. True when the machine's records
// came back (also from a short file), false when the file could not be used.
bool loadSnapshot(MachineContext& m, const std::string& path);

// The path whose ".dat" and ".vexo" siblings Alt+F4 and Alt+F8 write:
// currentFile, unless currentFile is the path a snapshot brought back and
// that path could not be used (not absolute, or its folder missing); then
// the loaded snapshot's own path.
std::string saveBasePath(MachineContext& m);
// Whether a path from a snapshot may decide where files are written.
bool isUsableSavePath(const std::string& path);

// Tests: forgets the path a snapshot brought back.
void resetSavePathOverride(MachineContext& m);

}  // namespace vexo
