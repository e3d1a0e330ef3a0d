// The host services both platforms share on a POSIX system (Linux): sleep and
// a steady clock, one timer thread on a 10 ms grid, thread priority through
// setpriority, dynamic libraries through dlopen, the program folder from
// /proc/self/exe and a debug log on stderr. The platforms derive from it and
// add the window, dialogs and sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "host/platform.h"

namespace vexo {

class PosixHost : public Platform {
public:
    // Installs fsync as the flush of replaced files (base/file_io.h).
    PosixHost();
    ~PosixHost() override;

    // Turns the debug log on stderr on or off (off at start).
    void setDebugLog(bool on) { debugLogOn.store(on); }

    // Blocks the calling thread for the given milliseconds.
    void sleepMs(int milliseconds) override;
    // Milliseconds of the steady clock, never going back.
    uint64_t monotonicMs() override;
    // Lowers the calling thread's nice value by 5 where allowed; silent otherwise.
    void raiseThreadPriority() override;

    // Loads a shared library (dlopen, symbols resolved now, kept local); nullptr on failure.
    void* openLibrary(const std::string& path) override;
    // Address of a symbol of a loaded library; nullptr when missing or library is nullptr.
    void* findSymbol(void* library, const std::string& name) override;
    // Unloads a library from openLibrary; nullptr is ignored.
    void closeLibrary(void* library) override;

    // Folder of the executable ending with '/', from /proc/self/exe; "./" when unknown.
    std::string programFolder() override;
    // Writes text and a line end (unless it has one) to stderr when the debug log is on.
    void debugLog(const std::string& text) override;

private:
    std::atomic<bool> debugLogOn{false};
};

}  // namespace vexo
