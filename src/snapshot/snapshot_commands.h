// The snapshot save (Alt+F8) and memory dump (Alt+F4) commands, for the
// session to bind to keys and menus. They run on the UI thread.
#pragma once

namespace vexo {

inline constexpr const char* snapshotSaveCaption = "Vexo-Trun";
inline constexpr const char* snapshotSaveErrorText = "State Save Error";
inline constexpr const char* snapshotExtension = ".vexo";
inline constexpr const char* memoryDumpExtension = ".dat";

// Alt+F8: holds the processor, waits 100 ms, writes saveBasePath() + ".vexo",
// reports any failure as "State Save Error", waits 100 ms and releases the
// processor (whether or not it was held before).
void snapshotSaveCommand();

// Alt+F4: writes the 64 KB of main RAM to saveBasePath() + ".dat"; a failure
// is not reported. RAM is copied while the processor is held (100 ms), and
// the hold returns to what it was.
void memoryDumpCommand();

}  // namespace vexo
