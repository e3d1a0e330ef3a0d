// The debugger engine: breakpoints, watchpoints, port breakpoints, stepping,
// the trace ring. One per processor it watches, made by its owner (the host).
//
// Nothing runs on the processor's fast path while the engine has nothing to
// do: whoever runs the processor asks watching() once per budget and runs the
// budget through the engine (runBudget) only while a breakpoint is enabled,
// a step or stop is asked for, the trace records, or the machine is stopped.
// That slice runs instruction by instruction on the processor record and
// holds the engine's mutex while it runs, so the calls below (from any
// thread) see the registers and memory between instructions; while the
// machine is stopped they may read and change both freely.
//
// Watchpoints and port breakpoints wrap the page and port handlers they
// cover for the length of one slice; a hit stops after the instruction that
// made the access.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cpu/processor.h"
#include "debugger/condition.h"
#include "debugger/symbols.h"

namespace vexo {

enum class BreakKind { address, memory, port, interrupt, halt };

struct Breakpoint {
    int id = 0;
    BreakKind kind = BreakKind::address;
    uint16_t first = 0, last = 0;  // address or memory range, port range
    bool onRead = false;           // memory read / port IN
    bool onWrite = false;          // memory write / port OUT
    bool enabled = true;
    std::optional<Condition> condition;  // address breakpoints only
    std::string describe() const;        // "breakpoint 1 at 1234 if A==0x20"
};

enum class StopReason { none, start, pause, breakpoint, watchRead, watchWrite, portIn, portOut, interrupt, halt, step };

struct StopEvent {
    StopReason reason = StopReason::none;
    int id = 0;            // the breakpoint's number
    uint16_t pc = 0;       // where the machine stopped
    uint16_t address = 0;  // memory address or port of an access
    uint8_t value = 0;     // the byte read or written
    uint64_t serial = 0;   // counts the stops
    // "breakpoint 1 at 1234", "watchpoint 2 write D000=41 at 1236", "step at 1234".
    std::string describe() const;
};

struct TraceEntry {
    uint16_t pc = 0;
    std::array<uint8_t, 4> bytes{};
    uint16_t af, bc, de, hl, ix, iy, sp;  // after the instruction
};

struct SliceWatch;

class DebugEngine {
public:
    explicit DebugEngine(Z80State& cpu);
    ~DebugEngine();
    DebugEngine(const DebugEngine&) = delete;
    DebugEngine& operator=(const DebugEngine&) = delete;

    Z80State& processor() { return cpu_; }

    // ---- breakpoints (any thread) ----
    int addBreakpoint(uint16_t address, std::optional<Condition> condition = std::nullopt);
    int addWatchpoint(uint16_t first, uint16_t last, bool onRead, bool onWrite);
    int addPortBreakpoint(uint8_t first, uint8_t last, bool onIn, bool onOut);
    int addInterruptBreakpoint();
    int addHaltBreakpoint();
    bool remove(int id);
    bool setEnabled(int id, bool enabled);
    void removeAll();
    std::vector<Breakpoint> breakpoints() const;

    // ---- run control (any thread) ----
    // Stop before the next instruction.
    void pause(StopReason reason = StopReason::pause);
    void resume();
    // Runs n instructions (an interrupt acceptance is not one: the handler's first instruction is).
    void stepInto(int n = 1);
    // Like stepInto, but CALL, RST and repeated block instructions run to the next instruction.
    void stepOver();
    // Runs to the return of the current routine.
    void stepOut();
    // Runs until PC reaches address.
    void runTo(uint16_t address);
    bool stopped() const;
    StopEvent lastStop() const;
    // Detaches from the processor: breakpoints, stepping and the trace cleared, the machine running.
    void detach();

    // ---- trace ----
    // Keeps the last n instructions (0: off).
    void setTraceLength(size_t n);
    size_t traceLength() const;
    std::vector<TraceEntry> trace() const;  // oldest first
    // The trace as text lines ("1234  3E 20     ld a,$20        AF=2000 ..."), oldest first.
    std::string traceText(size_t lastN = 0) const;

    SymbolTable& symbols() { return symbols_; }
    const SymbolTable& symbols() const { return symbols_; }

    // The lock the processor holds while it runs a debug slice.
    std::mutex& mutex() const { return mutex_; }

    // True while the processor's budgets must run through runBudget below.
    bool watching() const { return watching_.load(std::memory_order_relaxed); }
    // Runs the processor's budget (Z80State::tStateBudget) as the processor's
    // own runBudget does, through the engine's slice while it is watching.
    void runBudget();
    // The engine's slice: instruction by instruction, to the end of budget or a stop.
    void runSlice(int64_t& budget);

private:
    Z80State& cpu_;
    std::unique_ptr<SliceWatch> watch_;  // the wrapped pages and ports of a slice
    mutable std::mutex mutex_;
    std::vector<Breakpoint> breakpoints_;
    int nextId_ = 1;
    SymbolTable symbols_;

    enum class Mode { run, pauseAsked, stopped, stepInto, runTo, stepOut };
    Mode mode_ = Mode::run;
    StopReason pauseReason_ = StopReason::pause;
    int stepsLeft_ = 0;
    uint16_t target_ = 0;
    bool targetNeedsSp_ = false;
    uint16_t targetSp_ = 0;
    bool leaveBreakOnce_ = false;  // the instruction at a breakpoint just stopped at runs on resume
    StopEvent last_;
    uint64_t stops_ = 0;
    std::atomic<bool> stoppedFlag_{false};
    std::atomic<bool> watching_{false};

    std::vector<uint8_t> addressBreaks_;  // 64 K: 1 where an enabled address breakpoint sits
    std::vector<TraceEntry> trace_;
    size_t traceNext_ = 0, traceCount_ = 0;

    int add(Breakpoint b);  // gives it the next number and puts it in force
    void rebuild();         // after a breakpoint change: the map, the hook
    void updateWatching();
    void stopHere(StopReason reason, int id, uint16_t address = 0, uint8_t value = 0);
    bool checkAddressBreak();
    void runToMarks(int64_t& budget);
    void record(uint16_t pc, const std::array<uint8_t, 4>& bytes);
};

}  // namespace vexo
