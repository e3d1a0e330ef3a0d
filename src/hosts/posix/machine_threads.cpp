#include "hosts/posix/machine_threads.h"

#include <chrono>

#include "boot/boot_menu.h"
#include "cpu/pacing.h"
#include "host/platform.h"
#include "video/refresh.h"
#include "video/video_state.h"

namespace vexo {

namespace {

// The refresh thread's pauses: when nothing was drawn, and after posting a
// full repaint (the window repaints meanwhile).
constexpr int idleRefreshMs = 20;
constexpr int afterRepaintMs = 40;

void refreshBody(MachineContext& m) {
    while (m.video->refreshStop.load() == 0) {
        switch (refreshPass(m)) {
            case RefreshPass::idle:
                platform().sleepMs(idleRefreshMs);
                break;
            case RefreshPass::repaintPosted:
                platform().sleepMs(afterRepaintMs);
                break;
            case RefreshPass::copied:
                break;  // writes keep coming: copy again at once
        }
    }
}

}  // namespace

MachineThreads::~MachineThreads() {
    stopWorkers();
    stopProcessor();
}

void MachineThreads::start(MachineContext& m, const std::string& startFile) {
    machine_ = &m;
    processorExit_.store(false);
    processorDone_.store(false);
    processor_ = std::thread([this, &m] {
        platform().raiseThreadPriority();
        // The run ends at each stop request; the boot menu's speed
        // measurement stops it once, so it is entered again until the end.
        while (!processorExit_.load()) runUntilStopped(m.cpu);
        processorDone_.store(true);
    });
    m.video->refreshStop.store(0);
    refresh_ = std::thread([&m] { refreshBody(m); });
    setStartFileArgument(m, startFile);
    boot_ = std::thread([&m] { bootThreadMain(m); });
}

void MachineThreads::stopWorkers() {
    if (machine_ == nullptr) return;
    MachineContext& m = *machine_;
    if (refresh_.joinable()) {
        m.video->refreshStop.store(1);
        refresh_.join();
        m.video->refreshStop.store(0);
    }
    if (boot_.joinable()) {
        stopBootThread(m);
        boot_.join();
    }
}

bool MachineThreads::stopProcessor() {
    if (!processor_.joinable()) return true;
    Z80State& cpu = machine_->cpu;
    processorExit_.store(true);
    // A stop request can be lost while the loop is (re)entered: repeat it until the thread is gone.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!processorDone_.load() && std::chrono::steady_clock::now() < giveUp) {
        requestStop(cpu);
        pacingTick(cpu);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!processorDone_.load()) {
        processor_.detach();
        return false;
    }
    processor_.join();
    return true;
}

}  // namespace vexo
