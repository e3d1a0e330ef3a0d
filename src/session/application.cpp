#include "session/application.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "boot/tape_media.h"
#include "cpu/pacing.h"
#include "host/platform.h"
#include "machine/interval_timer.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/commands.h"
#include "session/host_keys.h"
#include "session/recent_files.h"
#include "session/subsystem_calls.h"
#include "session/turbo.h"
#include "session/ui_queue.h"
#include "session/window_procedure.h"
#include "system/machine_setup.h"
#include "video/colour_table.h"
#include "video/font.h"
#include "video/frame_render.h"
#include "video/refresh.h"

namespace vexo {

std::atomic<uint32_t> fullScreen{0};

namespace {

std::string folder;
std::atomic<bool> running{false};
std::atomic<bool> shutDown{false};

std::thread processorThread, refreshThread, bootThread;
std::atomic<bool> processorExit{false};
std::atomic<bool> processorDone{false};

// How often shutdown looks whether a worker thread has answered its stop flag.
constexpr int stopPollMs = 5;

void processorBody() {
    platform().raiseThreadPriority();
    // The execution loop runs until a stop request; the boot thread's speed
    // measurement stops it once, so it is entered again until the program ends.
    while (!processorExit.load()) runUntilStopped(machine().cpu);
    processorDone.store(true);
}

void stopProcessorThread() {
    if (!processorThread.joinable()) return;
    processorExit.store(true);
    // A stop request can be lost while the loop is (re)entered: repeat it until the thread is gone.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!processorDone.load() && std::chrono::steady_clock::now() < giveUp) {
        requestStop(machine().cpu);
        pacingTick(machine().cpu);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (processorDone.load())
        processorThread.join();
    else
        processorThread.detach();
}

void timerTick() {
    pacingTimerTick();
    soundTimerTickCallback();
}

}  // namespace

const std::string& programFolder() { return folder; }

void enterProgramFolder() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::current_path(folder, ec);
}

bool applicationRunning() { return running.load(); }

void pacingTimerTick() {
    MachineContext* m = machinePointer();
    if (m == nullptr || m->processorHeld.load() != 0) return;
    keepTurboClock();
    pacingTick(machine().cpu);
}

void soundTimerTickCallback() { soundTimerTick(); }

void createWindowState() {
    MachineContext& m = machine();
    createFrame(machine());
    m.tapePitch.store(60);
    m.tapeThreshold.store(138);
    m.soundMode.store(1);
    m.physicalView.store(0);
    selectRenderer2000(machine(), m.physicalView.load(), 1);
    setInitialMenuState();
    soundStartOutput();
    platform().startTimers(timerTick);
    installKeyboardHook();
    platform().acceptDroppedFiles(true);
    enterProgramFolder();
    startBoards();
    m.iplMenuActive.store(1);
}

void prepareMachine() {
    MachineContext& m = createMachine(4000);
    wireMachine(machine());
    m.colourMonitor.store(0);
    m.graphicsFront = 0;
    m.processorHeld.store(1);
    m.modalDialogOpen.store(0);
    initIntervalTimer(machine());
}

void startApplication(const StartOptions& options) {
    shutDown.store(false);
    processorExit.store(false);
    processorDone.store(false);
    folder = platform().programFolder();
    enterProgramFolder();

    prepareMachine();
    setBasicInterpreter(machine(), options.basicInterpreter);
    loadFonts(machine());

    uiQueue().setUiThread();
    uiQueue().setHandler(dispatchUiMessage);
    createWindowState();
    platform().showWindow();

    // Start-up choices of the command line, as the menu commands would make them.
    if (options.colourDisplay) runCommand(commandColourDisplay);
    // The start mode is switched before any worker thread runs, so the cold
    // start never overlaps the host-speed measurement or the start file's load.
    if (options.modeMz80b) onCommand(commandMz80b);

    std::error_code error;
    if (!options.startFile.empty() && std::filesystem::is_regular_file(options.startFile, error))
        noteFileLoaded(options.startFile);

    running.store(true);
    processorThread = std::thread(processorBody);
    machine().video->refreshStop.store(0);
    refreshThread = std::thread([] { runRefreshLoop(machine()); });
    bootThread = std::thread(bootThreadBody, options.startFile);
}

void shutdownApplication() {
    if (shutDown.exchange(true)) return;  // the sequence runs once
    Platform& p = platform();
    // Each step waits for what it depends on, never for a fixed time, so the
    // window closes at once: stopTimers returns once no tick runs any more
    // (no feed touches the sound output after it), the sound output is
    // stopped and released synchronously, and the two stoppable threads
    // answer through their flags.
    p.stopTimers();
    soundStopPlaying();
    soundShutdown();
    machine().video->refreshStop.store(1);
    raiseBootStop();
    // Only a running thread lowers its flag again.
    if (refreshThread.joinable())
        while (machine().video->refreshStop.load() != 0) p.sleepMs(stopPollMs);
    machine().video->refreshStop.store(0);
    signalBootEvent();
    if (bootThread.joinable())
        while (bootStopPending()) p.sleepMs(stopPollMs);
    removeKeyboardHook();
    if (fullScreen.load() == 1) {
        p.setFullScreen(false);
        p.showCursor(true);
        fullScreen.store(0);
    }
    destroyFrame(machine());
    enterProgramFolder();
    stopBoards();
    running.store(false);
    p.quit(0);
}

void finishApplication() {
    if (refreshThread.joinable()) refreshThread.join();
    if (bootThread.joinable()) bootThread.join();
    stopProcessorThread();
    uiQueue().clear();
}

}  // namespace vexo
