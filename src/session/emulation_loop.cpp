#include "session/emulation_loop.h"

#include <algorithm>
#include <cmath>

#include "boot/boot_menu.h"
#include "boot/tape_media.h"
#include "cpu/processor.h"
#include "debugger/engine.h"
#include "machine/machine_context.h"
#include "session/turbo.h"
#include "video/refresh.h"

namespace vexo {

namespace {

// The longest step: keys, the menu and the host's picture never wait longer.
constexpr double longestStepSeconds = 0.01;

}  // namespace

EmulationLoop::EmulationLoop(Session& session, DebugEngine* debugger)
    : session_(session), debugger_(debugger), typer_(session) {}

uint64_t EmulationLoop::rate() const {
    return static_cast<uint64_t>(std::max(session_.machine.cpuClockKhz.load(), 1)) * 1000;
}

uint64_t EmulationLoop::at(double seconds) const {
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(rate())));
}

void EmulationLoop::start(const std::string& startFile, uint64_t hostSpeed) {
    applyEvents();
    setStartFileArgument(session_.machine, startFile);
    bootStartUp(session_.machine, hostSpeed);
}

void EmulationLoop::post(std::function<void()> event) {
    std::lock_guard lock(eventsMutex_);
    events_.push_back(std::move(event));
}

void EmulationLoop::applyEvents() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(eventsMutex_);
        due.swap(events_);
    }
    for (auto& event : due) event();
}

bool EmulationLoop::processorIdle() const {
    const MachineContext& m = session_.machine;
    return m.processorHeld.load() != 0 || (debugger_ != nullptr && debugger_->stopped());
}

uint64_t EmulationLoop::run(uint64_t length) {
    const uint64_t before = getTotalTStates(session_.machine.cpu);
    const uint64_t end = now_ + length;
    while (now_ < end) step(end - now_);
    return getTotalTStates(session_.machine.cpu) - before;
}

uint64_t EmulationLoop::nextEventWithin(uint64_t length) const {
    uint64_t next = std::min(length, std::max<uint64_t>(at(longestStepSeconds), 1));
    if (typer_.busy() && typer_.due() > now_) next = std::min(next, typer_.due() - now_);
    if (menuRunning_ && nextMenuPass_ > now_) next = std::min(next, nextMenuPass_ - now_);
    return std::max<uint64_t>(next, 1);
}

void EmulationLoop::step(uint64_t length) {
    applyEvents();
    const uint64_t slice = nextEventWithin(length);
    // The processor ends between two instructions at or past the slice's
    // end, and the loop's time follows it; a held processor lets the slice pass.
    now_ += processorIdle() ? slice : std::max(runProcessor(slice), slice);
    afterStep();
}

uint64_t EmulationLoop::runProcessor(uint64_t length) {
    Z80State& cpu = session_.machine.cpu;
    const uint64_t before = getTotalTStates(cpu);
    cpu.tStateBudget = static_cast<int64_t>(std::min<uint64_t>(length, 0x7FFFFFFF));
    clearBudgetEnd(cpu);
    if (debugger_ != nullptr && debugger_->watching())
        debugger_->runBudget();
    else
        runBudget(cpu);
    // What is left of a budget that ended early (a hold, a stop) is not carried over.
    cpu.tStateBudget = std::min<int64_t>(cpu.tStateBudget, 0);
    return getTotalTStates(cpu) - before;
}

void EmulationLoop::serviceBootMenu() {
    MachineContext& m = session_.machine;
    const uint64_t passLength = at(bootPassMs / 1000.0);
    if (!menuRunning_ && m.bootEvent.isSet()) {
        bootMenuWoken(m);
        menuRunning_ = true;
        nextMenuPass_ = now_ + passLength;
    }
    if (!menuRunning_ || now_ < nextMenuPass_) return;
    m.bootClockMs = now_ * 1000 / rate();
    // A late pass starts a new grid instead of hurrying to catch up.
    nextMenuPass_ = now_ - nextMenuPass_ >= passLength ? now_ + passLength : nextMenuPass_ + passLength;
    if (!bootMenuPass(m)) menuRunning_ = false;
}

void EmulationLoop::afterStep() {
    MachineContext& m = session_.machine;
    serviceBootMenu();
    // A BASIC program's tape was started by the loader: its interpreter gets LOAD and RUN.
    if (takeBasicProgramStarted(m)) {
        typer_.append(basicStartSteps());
        basicStarts_.fetch_add(1);
    }
    keepTurboClock(session_);
    typer_.advance(now_, rate(), m.processorHeld.load() == 1);
}

void EmulationLoop::presentFrame() { refreshPass(session_.machine); }

}  // namespace vexo
