/*
 * Turns key presses made with Alt into actions. Full screen, the info screen, the memory dump, the
 * snapshot and the clock steps are carried out directly in the caller's thread; the others are
 * posted to the UI queue under the command numbers the menu uses. The full-screen flag is written
 * under the video's viewMutex together with the window change it describes. Dump and snapshot both
 * ask before replacing a foreign file and report through the status bar.
 */
#include "session/alt_keys.h"

#include <algorithm>
#include <mutex>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "session/session.h"
#include "session/ui_queue.h"
#include "snapshot/snapshot_commands.h"
#include "snapshot/snapshot_file.h"
#include "sound/sound.h"
#include "video/colour_table.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

// The clock lives in three places: the atomic that the steps read back, the processor and the
// sound. All three get the same value here, so a new clock must not be stored in one of them
// alone.
void applyClock(Session& session, int32_t khz) {
    session.machine.cpuClockKhz.store(khz);
    setClock(session.machine.cpu, khz);
    soundSetClock(session.machine, khz);
}

}  // namespace

bool fullScreenActive(Session& session) { return session.fullScreen.load() == 1; }

void enterFullScreenMode(Session& session) {
    // Held to the end of the function, so a thread that takes viewMutex finds the flag and the
    // repaint request changed together.
    std::lock_guard lock(session.machine.video->viewMutex);
    session.host().showCursor(false);
    session.host().setFullScreen(true);
    requestFullRepaint(session.machine);
    session.fullScreen.store(1);
}

void leaveFullScreenMode(Session& session, bool rebuildView) {
    {
        // The inner block gives viewMutex back before restartView is called below.
        std::lock_guard lock(session.machine.video->viewMutex);
        session.host().setFullScreen(false);  // the window comes back with its caption, menu and size
        session.host().showCursor(true);
        requestFullRepaint(session.machine);
        session.fullScreen.store(0);
    }
    if (rebuildView) restartView(session.machine);
}

void toggleFullScreen(Session& session) {
    if (fullScreenActive(session))
        leaveFullScreenMode(session, true);
    else
        enterFullScreenMode(session);
}

void dumpMainMemory(Session& session) {
    // Written beside the medium: the user is told where, and a file of
    // that name that is no dump of ours is only replaced when they say so.
    const std::string path = memoryDumpPath(session.machine);
    // memoryDumpCommand is given only the machine, not this path, so the path here serves the
    // question and the messages and must stay the one the dump is written to.
    if (!mayReplaceSaveFile(session.machine, path, isMemoryDump, "a memory dump of Vexo-Trun")) {
        session.host().showStatusMessage("Memory dump not written: " + path + " was kept");
        return;
    }
    const FileWriteResult result = memoryDumpCommand(session.machine);
    session.host().showStatusMessage(result == FileWriteResult::ok
                                         ? "Memory dump written: " + path
                                         : "Memory dump not written: " + path + ": " + fileWriteProblem(result));
}

bool saveSnapshotTo(Session& session, const std::string& path) {
    MachineContext& m = session.machine;
    // The hold comes before the save so that the program does not change the state while it is
    // written. On failure the release waits until the message box has returned.
    holdProcessor(session.machine);
    const bool saved = saveSnapshot(session.machine, path);
    if (!saved) session.host().messageBox("Vexo-Trun", "State Save Error", MessageIcon::none);
    // A paused machine stays paused after the save.
    m.processorHeld.store(m.paused.load() == 1 ? 1 : 0);
    return saved;
}

void saveSnapshotCommand(Session& session) {
    const std::string path = saveBasePath(session.machine) + snapshotExtension;
    if (!mayReplaceSaveFile(session.machine, path, isSnapshotFile, "a state save file of Vexo-Trun")) {
        session.host().showStatusMessage("State not saved: " + path + " was kept");
        return;
    }
    // Only success is reported here, because saveSnapshotTo has already shown a message box for a
    // failure.
    if (saveSnapshotTo(session, path)) session.host().showStatusMessage("State saved: " + path);
}

void clockStepDown(Session& session) {
    const int32_t khz = session.machine.cpuClockKhz.load();
    // A step that would pass the lower limit ends on it: 500 kHz above minClockKhz goes to
    // minClockKhz, and a further step stays there.
    applyClock(session, std::max(khz - 1000, MachineContext::minClockKhz));
}

void clockStepUp(Session& session) {
    const MachineContext& m = session.machine;
    const int32_t khz = m.cpuClockKhz.load();
    int64_t next = std::min<int64_t>(khz + 1000, MachineContext::maxClockKhz);
    // The second limit is maxClockCount / 10. At 4000 kHz with a count of 45000 the limit is 4500,
    // so the step gives 4500 instead of 5000; with a count of 0 it gives 0, and the last line
    // keeps 4000.
    next = std::min<int64_t>(next, static_cast<int64_t>(m.maxClockCount.load() / 10));
    // Never lower the clock by a step up (a host measured below the current clock, or not yet measured).
    applyClock(session, static_cast<int32_t>(std::max<int64_t>(next, khz)));
}

bool onAltKey(Session& session, const HostKeyEvent& event) {
    if (event.key == PcKey::alt || event.action != KeyAction::press || !event.alt || event.extended) return false;
    MachineContext& m = session.machine;
    switch (event.key) {
        case PcKey::enter:
            toggleFullScreen(session);
            return true;
        case PcKey::f1:
            session.uiQueue.postCommand(commandPause);
            return true;
        case PcKey::f2:
            m.infoScreen.store(1 - m.infoScreen.load());
            requestFullRepaint(m);
            return true;
        case PcKey::f3: {
            // Runs 0, 1, 2 and back to 0. The mode is stored at once, so a second press steps on
            // from it even before the queue is drained. The posted command stores the same mode
            // again and refreshes the menu, which needs the three sound commands numbered in the
            // order of their modes.
            const uint8_t mode = static_cast<uint8_t>((m.soundMode.load() + 1) % 3);
            m.soundMode.store(mode);
            session.uiQueue.postCommand(commandAt(commandSoundOff, mode));
            return true;
        }
        case PcKey::f4:
            dumpMainMemory(session);
            return true;
        case PcKey::f5:
            session.uiQueue.postCommand(commandIplSw);
            return true;
        case PcKey::f6:
            session.uiQueue.postCommand(commandInsertTapeRecording);
            return true;
        case PcKey::f8:
            saveSnapshotCommand(session);
            return true;
        case PcKey::f9:
            clockStepDown(session);
            return true;
        case PcKey::f10:
            clockStepUp(session);
            return true;
        case PcKey::f11:
            // Posts the command for the display that is not selected now.
            session.uiQueue.postCommand(m.colourMonitor.load() == 0 ? commandColourDisplay : commandGreenDisplay);
            return true;
        case PcKey::f12:
            session.uiQueue.postCommand(commandResetSwitch);
            return true;
        default:
            return false;  // Alt+F7 and the rest
    }
}

}  // namespace vexo
