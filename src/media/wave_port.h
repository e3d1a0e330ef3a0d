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
#include <string>

namespace vexo {

inline constexpr const char* defaultWaveFileName = "vexotrun-diag.wav";

// Sets the diagnostic file's path; an empty path restores the default.
void setWaveFilePath(const std::string& path);
// The path the next open uses.
std::string waveFilePath();

uint8_t wavePortIn(void* context, uint8_t port);
void wavePortOut(void* context, uint8_t port, uint8_t value);

// Closes the file (shutdown, tests).
void closeWaveFile();

}  // namespace vexo
