// The snapshot save (Alt+F8) and memory dump (Alt+F4) commands, for the
// session to bind to keys and menus. They run on the UI thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/file_io.h"

namespace vexo {

struct MachineContext;

inline constexpr const char* snapshotSaveCaption = "Vexo-Trun";
inline constexpr const char* snapshotSaveErrorText = "State Save Error";
inline constexpr const char* snapshotExtension = ".vexo";
inline constexpr const char* memoryDumpExtension = ".dat";

// Alt+F8: holds the processor, waits 100 ms, writes saveBasePath(m) + ".vexo",
// reports any failure as "State Save Error", waits 100 ms and releases the
// processor (whether or not it was held before).
void snapshotSaveCommand(MachineContext& m);

// Alt+F4: writes the 64 KB of main RAM to memoryDumpPath(m); RAM is copied
// while the processor is held (100 ms), and the hold returns to what it was.
// Returns how the write went (the caller tells the user).
FileWriteResult memoryDumpCommand(MachineContext& m);
// saveBasePath(m) + ".dat".
std::string memoryDumpPath(MachineContext& m);

// Whether a file's bytes are one of ours: a memory dump (64 KB of RAM), a
// snapshot that loads.
bool isMemoryDump(std::span<const uint8_t> bytes);
bool isSnapshotFile(std::span<const uint8_t> bytes);

// Whether a save may write `path`: yes when nothing is there or the file is
// one of ours (`ours` of its bytes); otherwise the user is asked, with No as
// the answer a closed question gives. `what` names our kind of file.
bool mayReplaceSaveFile(MachineContext& m, const std::string& path, bool (*ours)(std::span<const uint8_t>),
                        const std::string& what);

}  // namespace vexo
