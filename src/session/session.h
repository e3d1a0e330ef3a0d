// One session: the machine the window shows and what the window keeps
// beside it (the UI queue, the recent files, the menu marks last shown, the
// full-screen, volume, echo and turbo settings). The host creates one for
// its machine and hands it to every session call; nothing of it is
// process-wide.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "session/recent_files.h"
#include "session/ui_queue.h"

namespace vexo {

// The menu marks and the title as last handed to the platform, so only
// changes are passed on.
struct ShownMenuState {
    std::mutex lock;
    std::map<int, bool> marks;
    std::optional<std::string> title;  // none: never set
};

struct Session {
    explicit Session(MachineContext& m) : machine(m) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    MachineContext& machine;
    // The window, dialogs and timers: the machine's host.
    Platform& host() const { return machine.host(); }

    UiQueue uiQueue;
    RecentFiles recentFiles;
    ShownMenuState shownMenu;

    // The name (without folder) of the tape file loaded last.
    std::mutex tapeNameLock;
    std::string tapeName;

    // The program's folder (ending with "/"), set at start-up.
    std::string programFolder;
    std::atomic<bool> running{false};
    std::atomic<bool> shutDown{false};

    std::atomic<uint32_t> fullScreen{0};  // 1 while the full-screen display is active
    std::atomic<int> volumeSetting{16};   // the volume dialog's setting, 0..31
    std::atomic<int> echoLevel{0};        // the echo menu's level
    // True while the window's key events go to the machine's keys (set when
    // the window is made, focused, activated or gets a key; cleared while the
    // About and clock dialogs are open, on deactivation and at shutdown).
    std::atomic<bool> keysToMachine{false};
    std::atomic<uint8_t> turboSources{0};  // TurboSource bits

    // 1 while the dialog is open (a second open is refused meanwhile).
    std::atomic<uint32_t> modalDialogOpen{0};  // the About and the clock dialog
    std::atomic<uint32_t> tapeDialogOpen{0};
    std::atomic<uint8_t> volumeDialogOpen{0};
    std::atomic<uint8_t> boardsDialogOpen{0};

    // Set by the host: stops driving the machine's loop (the shutdown
    // sequence calls it before the sound output and the frame go).
    std::function<void()> stopLoop;
};

// A file was loaded or inserted: it joins the recent files, and when it is
// a tape (.mzt, .mtw, .mti) its name is the tape's name from now on.
void noteFileLoaded(Session& session, const std::string& path);
// The name (without folder) of the tape file loaded last; empty if none.
std::string lastTapeFileName(Session& session);
// Makes the session's program folder the current folder (ignored when that fails).
void enterProgramFolder(Session& session);

}  // namespace vexo
