#include "hosts/posix/machine_threads.h"

#include <chrono>
#include <functional>

#include "boot/boot_menu.h"
#include "host/platform.h"
#include "video/refresh.h"
#include "video/video_state.h"

namespace vexo {

namespace {

// The boot thread's pause before it measures (the processor thread starts
// meanwhile) and between failed measurements.
constexpr int measureRetryMs = 100;
constexpr int startAfterMeasureMs = 400;

void refreshBody(MachineContext& m) {
    while (m.video->refreshStop.load() == 0) {
        if (const int pause = refreshPauseMs(refreshPass(m))) m.host().sleepMs(pause);
    }
}

// Waits for the next menu pass on a bootPassMs grid of the platform's clock;
// a late pass starts a new grid instead of hurrying to catch up.
void waitForPass(Platform& host, uint64_t& nextPassMs) {
    nextPassMs += bootPassMs;
    const uint64_t now = host.monotonicMs();
    if (now < nextPassMs) {
        host.sleepMs(static_cast<int>(nextPassMs - now));
    } else {
        if (now - nextPassMs >= bootPassMs) nextPassMs = now;
        host.sleepMs(0);
    }
}

uint64_t measureWithPlatformSleep(MachineContext& m, PacedProcessor& pacing) {
    const uint64_t speed = measureHostSpeed(pacing, [&m](int ms) { m.host().sleepMs(ms); });
    // The measurement ended the processor's run with a stop; the processor
    // thread enters it again (with a reset of its own) before anything is
    // loaded under it.
    pacing.waitUntilTickWait(std::chrono::seconds(1));
    return speed;
}

}  // namespace

uint64_t measureHostSpeed(PacedProcessor& pacing, const std::function<void(int)>& sleepMs) {
    Z80State& cpu = pacing.processor();
    // A few tries, then 0 so that the caller can look whether it should end.
    for (int tries = 0; tries < 5; ++tries) {
        // The stop that ended a failed try must not cancel this one: the
        // processor may still have been waiting for its tick when it came.
        {
            std::lock_guard<std::mutex> lock(cpu.requestMutex);
            cpu.stopRequest.store(0);
        }
        requestReset(cpu);
        setClock(cpu, 100000);
        pacing.tick();
        sleepMs(10);
        const uint64_t count = getTotalTStates(cpu);
        requestStop(cpu);
        setClock(cpu, 4000);
        if (count != 0) return count;
        sleepMs(100);
    }
    return 0;
}

void runBootProgram(MachineContext& m, const HostSpeedMeasure& measure) {
    Platform& host = m.host();
    host.sleepMs(measureRetryMs);
    m.bootEvent.reset();
    uint64_t speed = measure(m);
    while (speed == 0 && m.bootStopFlag.load() == 0) {
        host.sleepMs(measureRetryMs);
        speed = measure(m);
    }
    // The machine starts 400 ms after the measurement, about when the old
    // fixed waits let it start: started at once (within about 100 ms), the
    // first notes of a tune played later could go unheard through a real
    // sound server. Why the sound output needs that time is not yet known.
    host.sleepMs(startAfterMeasureMs);
    bootStartUp(m, speed);
    for (;;) {
        if (m.bootStopFlag.load() == 1) break;  // a stop that came before the wait
        m.bootEvent.wait();
        if (!bootMenuWoken(m)) break;
        uint64_t nextPassMs = host.monotonicMs();
        do waitForPass(host, nextPassMs);
        while (bootMenuPass(m));
    }
    m.bootStopFlag = 0;
}

MachineThreads::~MachineThreads() {
    stopWorkers();
    stopProcessor();
}

void MachineThreads::start(MachineContext& m, const std::string& startFile) {
    machine_ = &m;
    processorExit_.store(false);
    processorDone_.store(false);
    pacing_ = std::make_unique<PacedProcessor>(m.cpu);
    m.pacing.store(pacing_.get());
    processor_ = std::thread([this, &m] {
        m.host().raiseThreadPriority();
        // The run ends at each stop request; the boot menu's speed
        // measurement stops it once, so it is entered again until the end.
        while (!processorExit_.load()) pacing_->run();
        processorDone_.store(true);
    });
    m.video->refreshStop.store(0);
    refresh_ = std::thread([&m] { refreshBody(m); });
    setStartFileArgument(m, startFile);
    PacedProcessor& pacing = *pacing_;
    boot_ = std::thread([&m, &pacing] {
        runBootProgram(m, [&pacing](MachineContext& mc) { return measureWithPlatformSleep(mc, pacing); });
    });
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
        pacing_->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!processorDone_.load()) {
        // The thread still runs on the machine and its pacing: both stay.
        processor_.detach();
        (void)pacing_.release();
        return false;
    }
    processor_.join();
    machine_->pacing.store(nullptr);
    pacing_.reset();
    return true;
}

}  // namespace vexo
