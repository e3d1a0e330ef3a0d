// The diagnostic wave-file port.
#include "media/wave_port.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/file_io.h"
#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// Needs the mutex held. Clearing the pointer makes a second close harmless.
void closeLocked(MachineContext& m) {
    if (m.wavePort->file) std::fclose(m.wavePort->file);
    m.wavePort->file = nullptr;
}

std::string pathLocked(MachineContext& m) {
    // The folder and the name are joined as they are, so programFolder must end with a separator.
    return m.wavePort->configuredPath.empty() ? m.host().programFolder() + defaultWaveFileName
                                              : m.wavePort->configuredPath;
}

}  // namespace

void setWaveFilePath(MachineContext& m, const std::string& path) {
    std::lock_guard<std::mutex> lock(m.wavePort->mutex);
    // Takes effect at the next open; a file already open goes on being read.
    m.wavePort->configuredPath = path;
}

std::string waveFilePath(MachineContext& m) {
    std::lock_guard<std::mutex> lock(m.wavePort->mutex);
    return pathLocked(m);
}

uint8_t wavePortIn(MachineContext& m, uint8_t port) {
    if (port != 0x10) return 0x00;
    std::lock_guard<std::mutex> lock(m.wavePort->mutex);
    if (!m.wavePort->file) return 0x00;
    const int byte = std::fgetc(m.wavePort->file);
    // A read error ends the file as well. Closing here makes later reads give 0 until the next
    // open, so the emulated program cannot tell the end from a zero byte in the file.
    if (byte == EOF) {
        closeLocked(m);
        return 0x00;
    }
    return static_cast<uint8_t>(byte);
}

// The value written does not matter, only the port.
void wavePortOut(MachineContext& m, uint8_t port, uint8_t) {
    if (port == 0x11) {
        // Called without the lock, which closeWaveFile takes itself.
        closeWaveFile(m);
        return;
    }
    if (port != 0x10) return;
    bool failed;
    {
        std::lock_guard<std::mutex> lock(m.wavePort->mutex);
        closeLocked(m);  // a second open replaces the first and does not leak it
        const std::string path = pathLocked(m);
        m.wavePort->file = openRegularFile(path);  // never a folder, pipe or device
        failed = m.wavePort->file == nullptr;
    }
    // Reported outside the block, so that the mutex is not held while the message is dealt with.
    if (failed) reportDeviceEvent(m, {DeviceEventKind::waveFileNotOpened, "Prog", "WAV Open Error"});
}

void closeWaveFile(MachineContext& m) {
    std::lock_guard<std::mutex> lock(m.wavePort->mutex);
    closeLocked(m);
}

}  // namespace vexo
