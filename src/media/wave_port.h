// The diagnostic wave-file port: ports 0x10 and 0x11 give the emulated
// program the bytes of one host file (a wave recording, header included,
// nothing decoded).
//
//   write 0x10  open the file (a file already open is closed first)
//   read  0x10  the next byte; 0 after the end, before any open or after a failed open
//   write 0x11  close the file;  read 0x11 gives 0
//
// The file's path is a setting: "vexotrun-diag.wav" in the program folder
// unless the session sets another (command-line option --diag-wave PATH).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace vexo {

struct MachineContext;

// The port's file and the path set for it, one record per machine.
struct WavePort {
    std::mutex mutex;  // the setting is written by the front end, the file used by the processor
    std::string configuredPath;
    std::FILE* file = nullptr;
};

inline constexpr const char* defaultWaveFileName = "vexotrun-diag.wav";

// Sets the diagnostic file's path; an empty path restores the default.
void setWaveFilePath(MachineContext& m, const std::string& path);
// The path the next open uses.
std::string waveFilePath(MachineContext& m);

uint8_t wavePortIn(MachineContext& m, uint8_t port);
void wavePortOut(MachineContext& m, uint8_t port, uint8_t value);

// Closes the file (shutdown, tests).
void closeWaveFile(MachineContext& m);

}  // namespace vexo
