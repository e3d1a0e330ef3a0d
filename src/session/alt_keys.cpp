#include "session/alt_keys.h"

#include <algorithm>
#include <mutex>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/host_keys.h"
#include "session/subsystem_calls.h"
#include "session/ui_queue.h"
#include "snapshot/snapshot_commands.h"
#include "snapshot/snapshot_file.h"
#include "video/colour_table.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

constexpr int32_t minClockKhz = 1000;
constexpr int32_t maxClockKhz = 100000;

void applyClock(int32_t khz) {
    machine().cpuClockKhz.store(khz);
    setClock(machine().cpu, khz);
    soundClockChanged(khz);
}

}  // namespace

bool fullScreenActive() { return fullScreen.load() == 1; }

void enterFullScreenMode() {
    std::lock_guard lock(machine().video->viewMutex);
    platform().showCursor(false);
    platform().setFullScreen(true);
    requestFullRepaint(machine());
    fullScreen.store(1);
}

void leaveFullScreenMode(bool rebuildView) {
    {
        std::lock_guard lock(machine().video->viewMutex);
        platform().sleepMs(100);
        platform().setFullScreen(false);  // the window comes back with its caption, menu and size
        platform().showCursor(true);
        platform().sleepMs(100);
        requestFullRepaint(machine());
        fullScreen.store(0);
        platform().sleepMs(100);
    }
    if (rebuildView) restartView(machine());
}

void toggleFullScreen() {
    if (fullScreenActive())
        leaveFullScreenMode(true);
    else
        enterFullScreenMode();
}

void dumpMainMemory() {
    // Written beside the medium: the user is told where, and a file of
    // that name that is no dump of ours is only replaced when they say so.
    const std::string path = memoryDumpPath(machine());
    if (!mayReplaceSaveFile(machine(), path, isMemoryDump, "a memory dump of Vexo-Trun")) {
        platform().showStatusMessage("Memory dump not written: " + path + " was kept");
        return;
    }
    const FileWriteResult result = memoryDumpCommand(machine());
    platform().showStatusMessage(result == FileWriteResult::ok
                                     ? "Memory dump written: " + path
                                     : "Memory dump not written: " + path + ": " + fileWriteProblem(result));
}

bool saveSnapshotTo(const std::string& path) {
    MachineContext& m = machine();
    holdProcessor(machine());
    const bool saved = saveSnapshotFile(path);
    if (!saved) platform().messageBox("Vexo-Trun", "State Save Error", MessageIcon::none);
    platform().sleepMs(100);
    // A paused machine stays paused after the save.
    m.processorHeld.store(m.paused.load() == 1 ? 1 : 0);
    return saved;
}

void saveSnapshotCommand() {
    const std::string path = saveBasePath(machine()) + snapshotExtension;
    if (!mayReplaceSaveFile(machine(), path, isSnapshotFile, "a state save file of Vexo-Trun")) {
        platform().showStatusMessage("State not saved: " + path + " was kept");
        return;
    }
    if (saveSnapshotTo(path)) platform().showStatusMessage("State saved: " + path);
}

void clockStepDown() {
    const int32_t khz = machine().cpuClockKhz.load();
    applyClock(std::max(khz - 1000, minClockKhz));
}

void clockStepUp() {
    const MachineContext& m = machine();
    const int32_t khz = m.cpuClockKhz.load();
    int64_t next = std::min<int64_t>(khz + 1000, maxClockKhz);
    next = std::min<int64_t>(next, static_cast<int64_t>(m.maxClockCount.load() / 10));
    // Never lower the clock by a step up (a host measured below the current clock, or not yet measured).
    applyClock(static_cast<int32_t>(std::max<int64_t>(next, khz)));
}

bool onAltKey(const HostKeyEvent& event) {
    if (event.key == vkAlt || event.action != KeyAction::press || !event.alt || event.extended) return false;
    MachineContext& m = machine();
    switch (event.key) {
        case vkReturn:
            toggleFullScreen();
            return true;
        case vkF1:
            uiQueue().postCommand(commandPause);
            return true;
        case vkF1 + 1:
            m.infoScreen.store(1 - m.infoScreen.load());
            requestFullRepaint(m);
            return true;
        case vkF1 + 2: {
            const uint8_t mode = static_cast<uint8_t>((m.soundMode.load() + 1) % 3);
            m.soundMode.store(mode);
            uiQueue().postCommand(commandSoundOff + mode);
            return true;
        }
        case vkF1 + 3:
            dumpMainMemory();
            return true;
        case vkF1 + 4:
            uiQueue().postCommand(commandIplSw);
            return true;
        case vkF1 + 5:
            uiQueue().postCommand(commandInsertTapeRecording);
            return true;
        case vkF1 + 7:
            saveSnapshotCommand();
            return true;
        case vkF1 + 8:
            clockStepDown();
            return true;
        case vkF1 + 9:
            clockStepUp();
            return true;
        case vkF1 + 10:
            uiQueue().postCommand(m.colourMonitor.load() == 0 ? commandColourDisplay : commandGreenDisplay);
            return true;
        case vkF1 + 11:
            uiQueue().postCommand(commandResetSwitch);
            return true;
        default:
            return false;  // Alt+F7 and the rest
    }
}

}  // namespace vexo
