// The machine's one loop: everything that depends on emulated time runs in
// its steps, on the one thread the host drives it from. A step runs the
// processor's budget (through the debugger while it watches), then the boot
// menu's pass when one is due, the key typer and the tape automation; the
// host asks it for finished pictures and sound between steps.
//
// Time is counted in T-states of the machine's clock (`rate()` a second). While
// the processor is held (the boot menu, the pause, the debugger stopped) time
// still passes, so the menu's passes and its message pauses, typed keys and
// waits count emulated time too and a run gives the same bytes at any host
// speed.
//
// Other threads never touch the machine: they post() what is to be done, and
// the loop runs it at the start of its next step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "session/key_typer.h"
#include "session/session.h"

namespace vexo {

class DebugEngine;

class EmulationLoop {
public:
    // debugger: the engine watching the session's processor (null: none).
    EmulationLoop(Session& session, DebugEngine* debugger);
    EmulationLoop(const EmulationLoop&) = delete;
    EmulationLoop& operator=(const EmulationLoop&) = delete;

    Session& session() { return session_; }
    DebugEngine* debugger() { return debugger_; }
    KeyTyper& typer() { return typer_; }

    // The boot program's start: loads startFile (or asks for the menu).
    // hostSpeed: the T-states the host runs in 10 ms, the top of the clock range.
    void start(const std::string& startFile, uint64_t hostSpeed);

    // Runs `length` T-states of emulated time in steps (each ends at the next
    // due event) and returns the T-states the processor ran in them.
    uint64_t run(uint64_t length);

    // Emulated time since the loop was made, in T-states.
    uint64_t now() const { return now_; }
    // T-states an emulated second, at the clock the user set.
    uint64_t rate() const;
    // T-states for an emulated duration.
    uint64_t at(double seconds) const;

    // Thread-safe: `event` runs on the loop's thread before its next step.
    void post(std::function<void()> event);
    // Runs the events posted so far (the host calls it where it has no step to make).
    void applyEvents();

    // How many times the loop has typed LOAD and RUN for a BASIC program's tape.
    uint32_t basicStarts() const { return basicStarts_.load(); }

    // A step of the boot menu is due or running: it holds the processor.
    bool menuRunning() const { return menuRunning_; }
    // True while the processor takes no budget (held, delayed or stopped in the debugger).
    bool processorIdle() const;

    // Brings what the processor drew to the host's picture (the refresh pass).
    void presentFrame();

private:
    void step(uint64_t length);
    uint64_t nextEventWithin(uint64_t length) const;
    void afterStep();
    uint64_t runProcessor(uint64_t length);
    void serviceBootMenu();

    Session& session_;
    DebugEngine* debugger_;
    KeyTyper typer_;
    uint64_t now_ = 0;
    bool menuRunning_ = false;
    uint64_t nextMenuPass_ = 0;
    std::atomic<uint32_t> basicStarts_{0};

    std::mutex eventsMutex_;
    std::vector<std::function<void()>> events_;  // guarded by eventsMutex_
};

}  // namespace vexo
