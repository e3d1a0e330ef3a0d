// The diagnostic wave-file port.
#include "media/wave_port.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/file_io.h"
#include "host/platform.h"

namespace vexo {

namespace {

std::mutex waveMutex;  // the setting is written by the front end, the file used by the processor
std::string configuredPath;
std::FILE* waveFile = nullptr;

void closeLocked() {
    if (waveFile) std::fclose(waveFile);
    waveFile = nullptr;
}

std::string pathLocked() {
    return configuredPath.empty() ? platform().programFolder() + defaultWaveFileName : configuredPath;
}

}  // namespace

void setWaveFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(waveMutex);
    configuredPath = path;
}

std::string waveFilePath() {
    std::lock_guard<std::mutex> lock(waveMutex);
    return pathLocked();
}

uint8_t wavePortIn(void*, uint8_t port) {
    if (port != 0x10) return 0x00;
    std::lock_guard<std::mutex> lock(waveMutex);
    if (!waveFile) return 0x00;
    const int byte = std::fgetc(waveFile);
    if (byte == EOF) {
        closeLocked();
        return 0x00;
    }
    return static_cast<uint8_t>(byte);
}

void wavePortOut(void*, uint8_t port, uint8_t) {
    if (port == 0x11) {
        closeWaveFile();
        return;
    }
    if (port != 0x10) return;
    bool failed;
    {
        std::lock_guard<std::mutex> lock(waveMutex);
        closeLocked();  // a second open replaces the first and does not leak it
        const std::string path = pathLocked();
        waveFile = openRegularFile(path);  // never a folder, pipe or device
        failed = waveFile == nullptr;
    }
    if (failed) platform().messageBox("Prog", "WAV Open Error", MessageIcon::none, MessageButtons::ok);
}

void closeWaveFile() {
    std::lock_guard<std::mutex> lock(waveMutex);
    closeLocked();
}

}  // namespace vexo
