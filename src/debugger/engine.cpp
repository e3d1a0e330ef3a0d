/*
 * Runs the processor in time slices while watching for breakpoints, steps and pause requests.
 * runBudget passes straight on to the plain runner when nothing is watched; otherwise runSlice
 * either runs quickly between marked addresses or executes single instructions with watched pages
 * and ports wrapped by recording handlers. Control calls such as pause, resume and stepOver set a
 * mode under mutex_ and refresh the watching flag; a later slice acts on that mode. A slice holds
 * the same mutex throughout, so such calls take effect between slices. stopHere records the event
 * and sets the mode that keeps later slices from running.
 */
#include "debugger/engine.h"

#include <algorithm>
#include <cstdio>

#include "debugger/disassembler.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

}  // namespace

// ---- the handlers a slice wraps around watched pages and ports ----

// An engine's watch over one slice: what it wrapped and what was hit.
struct SliceWatch {
    explicit SliceWatch(Z80State& processor) : cpu(processor) {}
    // What the wrapped handlers saw: the first stop of the slice.
    struct Hit {
        bool any = false;
        StopReason reason = StopReason::none;
        int id = 0;
        uint16_t address = 0;
        uint8_t value = 0;
    };
    Z80State& cpu;
    // Points at the engine's own breakpoint list, and is set while a slice with active wrappers
    // runs. The list must not change during that time, which the mutex held by runSlice ensures.
    const std::vector<Breakpoint>* watched = nullptr;
    Hit hit;
    // What the processor had before wrapping. An entry counts only while the flag of the same page
    // in pageWrapped is set.
    MemoryPage savedPages[16]{};
    bool pageWrapped[16]{};
    PortEntry savedPorts[256]{};
    std::vector<uint8_t> portsWrapped;
};

namespace {

// The watch of the slice running on this thread (a processor thread inside
// a debug slice), so that the wrapping handlers find their engine.
thread_local SliceWatch* sliceWatch = nullptr;

// Keeps the first match until runSlice collects it, so an instruction that touches two watched
// places reports the earlier access. If several breakpoints cover the address, the first in the
// list supplies the id.
void noteAccess(BreakKind kind, bool write, uint16_t address, uint8_t value) {
    SliceWatch& w = *sliceWatch;
    if (w.hit.any || !w.watched) return;
    for (const Breakpoint& b : *w.watched) {
        if (!b.enabled || b.kind != kind || address < b.first || address > b.last) continue;
        if (write ? !b.onWrite : !b.onRead) continue;
        w.hit = {true,
                 kind == BreakKind::memory ? (write ? StopReason::watchWrite : StopReason::watchRead)
                                           : (write ? StopReason::portOut : StopReason::portIn),
                 b.id, address, value};
        return;
    }
}

// Follows the saved page, not the installed one, or the wrapper would call itself. A handler takes
// precedence over direct memory, where the low 12 bits are the offset in the page: $D123 reads
// offset $123 of page 13. With neither, the result is $FF.
uint8_t readThrough(const MemoryPage& p, uint16_t a) {
    if (p.readHandler) return p.readHandler(sliceWatch->cpu.busContext, a);
    return p.memory ? p.memory[a & 0x0FFF] : 0xFF;
}

// The real read comes first, so that the value recorded is the one the processor receives. The
// context argument is unused; the saved handler is given the processor's own busContext.
uint8_t watchRead(void*, uint16_t a) {
    const uint8_t v = readThrough(sliceWatch->savedPages[a >> 12], a);
    noteAccess(BreakKind::memory, false, a, v);
    return v;
}

void watchWrite(void*, uint16_t a, uint8_t v) {
    const MemoryPage& p = sliceWatch->savedPages[a >> 12];
    if (p.writeHandler)
        p.writeHandler(sliceWatch->cpu.busContext, a, v);
    else if (p.memory)
        p.memory[a & 0x0FFF] = v;
    // Noted after the write has been passed on, so when the slice stops the write has already been
    // carried out.
    noteAccess(BreakKind::memory, true, a, v);
}

uint8_t watchIn(void*, uint8_t port) {
    const PortInHandler h = sliceWatch->savedPorts[port].inHandler;
    const uint8_t v = h ? h(sliceWatch->cpu.busContext, port) : 0xFF;
    noteAccess(BreakKind::port, false, port, v);
    return v;
}

void watchOut(void*, uint8_t port, uint8_t v) {
    if (const PortOutHandler h = sliceWatch->savedPorts[port].outHandler) h(sliceWatch->cpu.busContext, port, v);
    noteAccess(BreakKind::port, true, port, v);
}

// Installs the wrappers for a slice and takes them away at its end. A device
// that replaces a wrapped page or port meanwhile (a bank switch) gets its
// new handler wrapped after the instruction (recheck).
class Wrappers {
public:
    // The list is kept by pointer and has to outlive this object unchanged. Pages are first
    // flagged for all watchpoints and wrapped afterwards, so that two watchpoints in one page wrap
    // it once; wrapping it again would save the wrapper as the original.
    Wrappers(SliceWatch& watch, const std::vector<Breakpoint>& list) : w(watch) {
        for (bool& wrapped : w.pageWrapped) wrapped = false;
        w.portsWrapped.clear();
        bool any = false;
        for (const Breakpoint& b : list) {
            if (!b.enabled) continue;
            if (b.kind == BreakKind::memory) {
                // A range is widened to whole 4 KB pages: $1FF0-$2010 flags pages 1 and 2.
                // noteAccess then sorts out the exact addresses.
                for (int p = b.first >> 12; p <= b.last >> 12; ++p) w.pageWrapped[p] = true;
                any = true;
            } else if (b.kind == BreakKind::port) {
                for (int p = b.first; p <= b.last; ++p) w.portsWrapped.push_back(static_cast<uint8_t>(p));
                any = true;
            }
        }
        // Without memory or port breakpoints the processor's handlers stay as they are, and the
        // destructor and recheck() do nothing.
        if (!any) return;
        active_ = true;
        sliceWatch = &w;
        w.watched = &list;
        w.hit = SliceWatch::Hit{};
        for (int p = 0; p < 16; ++p)
            if (w.pageWrapped[p]) wrapPage(p);
        for (const uint8_t p : w.portsWrapped) wrapPort(p);
    }
    // Puts back the saved handlers only where both wrappers are still in place. A page or port
    // that was given other handlers since the last recheck() keeps those.
    ~Wrappers() {
        if (!active_) return;
        for (int p = 0; p < 16; ++p) {
            if (!w.pageWrapped[p]) continue;
            if (w.cpu.pages[p].readHandler == watchRead && w.cpu.pages[p].writeHandler == watchWrite)
                setMemoryPage(w.cpu, p, w.savedPages[p].memory, w.savedPages[p].readHandler,
                              w.savedPages[p].writeHandler);
            w.pageWrapped[p] = false;
        }
        for (const uint8_t p : w.portsWrapped)
            if (w.cpu.ports[p].inHandler == watchIn && w.cpu.ports[p].outHandler == watchOut)
                setPortHandlers(w.cpu, p, w.savedPorts[p].inHandler, w.savedPorts[p].outHandler);
        w.portsWrapped.clear();
        w.watched = nullptr;
        sliceWatch = nullptr;
    }
    void recheck() {
        if (!active_) return;
        for (int p = 0; p < 16; ++p)
            if (w.pageWrapped[p] &&
                (w.cpu.pages[p].readHandler != watchRead || w.cpu.pages[p].writeHandler != watchWrite))
                wrapPage(p);
        for (const uint8_t p : w.portsWrapped)
            if (w.cpu.ports[p].inHandler != watchIn || w.cpu.ports[p].outHandler != watchOut) wrapPort(p);
    }

private:
    SliceWatch& w;
    bool active_ = false;
    void wrapPage(int p) {
        w.savedPages[p] = w.cpu.pages[p];
        setMemoryPage(w.cpu, p, w.savedPages[p].memory, watchRead, watchWrite);
    }
    void wrapPort(uint8_t p) {
        w.savedPorts[p] = w.cpu.ports[p];
        setPortHandlers(w.cpu, p, watchIn, watchOut);
    }
};

// A byte as the processor sees it, without touching the watchpoints.
uint8_t peek(Z80State& cpu, uint16_t a) {
    const int p = a >> 12;
    // sliceWatch is null on threads that are not inside a slice with wrappers. Those, and pages
    // that are not wrapped, take the normal read; a wrapped page is read through its saved entry,
    // so that looking at memory does not count as a hit.
    if (sliceWatch && sliceWatch->pageWrapped[p] && cpu.pages[p].readHandler == watchRead)
        return readThrough(sliceWatch->savedPages[p], a);
    return readByte(cpu, a);
}

std::array<uint8_t, 4> peek4(Z80State& cpu, uint16_t a) {
    return {peek(cpu, a), peek(cpu, static_cast<uint16_t>(a + 1)), peek(cpu, static_cast<uint16_t>(a + 2)),
            peek(cpu, static_cast<uint16_t>(a + 3))};
}

// Recognises RET ($C9), the eight conditional returns ($C0, $C8 up to $F8) and, after ED, RETN and
// RETI with their mirrors ($45, $4D up to $7D). It does not tell whether a conditional return was
// taken; runSlice finds that out from SP.
bool isReturn(const std::array<uint8_t, 4>& b) {
    return b[0] == 0xC9 || (b[0] & 0xC7) == 0xC0 || (b[0] == 0xED && (b[1] & 0xC7) == 0x45);
}

std::string hex2(unsigned v) {
    char s[4];
    std::snprintf(s, sizeof s, "%02X", v & 0xFF);
    return s;
}

}  // namespace

std::string Breakpoint::describe() const {
    // snprintf cuts a long condition text to fit. The disabled mark is added to the string
    // afterwards and so is kept.
    char s[200];
    const char* access = onRead && onWrite ? "rw" : onRead ? "r" : "w";
    switch (kind) {
        case BreakKind::address:
            std::snprintf(s, sizeof s, "breakpoint %d at %04X%s%s", id, first, condition ? " if " : "",
                          condition ? condition->text.c_str() : "");
            break;
        case BreakKind::memory:
            std::snprintf(s, sizeof s, "watchpoint %d %04X-%04X %s", id, first, last, access);
            break;
        case BreakKind::port:
            if (first == last)
                std::snprintf(s, sizeof s, "port %d %02X %s", id, first,
                              onRead && onWrite ? "in/out"
                              : onRead          ? "in"
                                                : "out");
            else
                std::snprintf(s, sizeof s, "port %d %02X-%02X %s", id, first, last,
                              onRead && onWrite ? "in/out"
                              : onRead          ? "in"
                                                : "out");
            break;
        case BreakKind::interrupt:
            std::snprintf(s, sizeof s, "interrupt %d", id);
            break;
        case BreakKind::halt:
            std::snprintf(s, sizeof s, "halt %d", id);
            break;
    }
    std::string out = s;
    if (!enabled) out += " (disabled)";
    return out;
}

std::string StopEvent::describe() const {
    char s[120];
    switch (reason) {
        case StopReason::breakpoint:
            std::snprintf(s, sizeof s, "breakpoint %d at %04X", id, pc);
            break;
        case StopReason::watchRead:
        case StopReason::watchWrite:
            // pc is the program counter at the time of the stop, after the accessing instruction
            // has run, and not the address of that instruction.
            std::snprintf(s, sizeof s, "watchpoint %d %s %04X=%02X at %04X", id,
                          reason == StopReason::watchRead ? "read" : "write", address, value, pc);
            break;
        case StopReason::portIn:
        case StopReason::portOut:
            std::snprintf(s, sizeof s, "port %d %s %02X=%02X at %04X", id, reason == StopReason::portIn ? "in" : "out",
                          address, value, pc);
            break;
        case StopReason::interrupt:
            std::snprintf(s, sizeof s, "interrupt %d at %04X", id, pc);
            break;
        case StopReason::halt:
            std::snprintf(s, sizeof s, "halt %d at %04X", id, pc);
            break;
        case StopReason::step:
        case StopReason::start:
        case StopReason::pause:
            std::snprintf(s, sizeof s, "%s at %04X",
                          reason == StopReason::step    ? "step"
                          : reason == StopReason::start ? "start"
                                                        : "pause",
                          pc);
            break;
        case StopReason::none:
            return "running";
    }
    return s;
}

// One byte for each of the 65536 addresses, so that any PC can be used as an index without a range
// check.
DebugEngine::DebugEngine(Z80State& cpu)
    : cpu_(cpu), watch_(std::make_unique<SliceWatch>(cpu)), addressBreaks_(65536, 0) {}

// Defined here because destroying watch_ needs the complete SliceWatch type.
DebugEngine::~DebugEngine() = default;

// The qualified call reaches the free function, which the method of the same name hides. The
// watching flag is tested before the mutex is taken, so unwatched running costs no lock.
void DebugEngine::runBudget() {
    if (!watching()) {
        vexo::runBudget(cpu_);
        return;
    }
    if (cpu_.stopRequest.load(relaxed)) return;
    // runSlice counts down a local copy, and the remainder is written back once the slice is over.
    int64_t budget = cpu_.tStateBudget;
    if (budget <= 0) return;
    runSlice(budget);
    cpu_.tStateBudget = budget;
}

// Ids count upwards and a removed one is not given out again until detach() restarts the
// numbering. rebuild() runs under the same lock, so a slice does not see the list and the address
// table disagree.
int DebugEngine::add(Breakpoint b) {
    std::lock_guard lock(mutex_);
    b.id = nextId_++;
    breakpoints_.push_back(b);
    rebuild();
    return b.id;
}

int DebugEngine::addBreakpoint(uint16_t address, std::optional<Condition> condition) {
    Breakpoint b;
    b.kind = BreakKind::address;
    b.first = b.last = address;
    b.condition = std::move(condition);
    return add(std::move(b));
}

int DebugEngine::addWatchpoint(uint16_t first, uint16_t last, bool onRead, bool onWrite) {
    Breakpoint b;
    b.kind = BreakKind::memory;
    // The ends may be given in either order. The range test in noteAccess and the page loop in
    // Wrappers both rely on first <= last.
    b.first = std::min(first, last), b.last = std::max(first, last);
    b.onRead = onRead, b.onWrite = onWrite;
    return add(std::move(b));
}

int DebugEngine::addPortBreakpoint(uint8_t first, uint8_t last, bool onIn, bool onOut) {
    Breakpoint b;
    b.kind = BreakKind::port;
    b.first = std::min(first, last), b.last = std::max(first, last);
    b.onRead = onIn, b.onWrite = onOut;
    return add(std::move(b));
}

int DebugEngine::addInterruptBreakpoint() {
    Breakpoint b;
    b.kind = BreakKind::interrupt;
    return add(std::move(b));
}

int DebugEngine::addHaltBreakpoint() {
    Breakpoint b;
    b.kind = BreakKind::halt;
    return add(std::move(b));
}

bool DebugEngine::remove(int id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(breakpoints_.begin(), breakpoints_.end(), [id](const auto& b) { return b.id == id; });
    if (it == breakpoints_.end()) return false;
    breakpoints_.erase(it);
    rebuild();
    return true;
}

bool DebugEngine::setEnabled(int id, bool enabled) {
    std::lock_guard lock(mutex_);
    for (Breakpoint& b : breakpoints_) {
        if (b.id != id) continue;
        b.enabled = enabled;
        rebuild();
        return true;
    }
    return false;
}

void DebugEngine::removeAll() {
    std::lock_guard lock(mutex_);
    breakpoints_.clear();
    rebuild();
}

std::vector<Breakpoint> DebugEngine::breakpoints() const {
    std::lock_guard lock(mutex_);
    return breakpoints_;
}

// Call with mutex_ held after every change to the list. A mark says only that an enabled
// breakpoint exists at the address; its condition is evaluated in checkAddressBreak.
void DebugEngine::rebuild() {
    std::fill(addressBreaks_.begin(), addressBreaks_.end(), 0);
    for (const Breakpoint& b : breakpoints_)
        if (b.enabled && b.kind == BreakKind::address) addressBreaks_[b.first] = 1;
    updateWatching();
}

void DebugEngine::updateWatching() {
    // Every mode but run needs the watched path, the stopped one included: runSlice is what holds
    // a stopped processor by using up its budget. Taking the plain path there would let it run on.
    bool needed = mode_ != Mode::run || !trace_.empty();
    for (const Breakpoint& b : breakpoints_) needed |= b.enabled;
    watching_.store(needed);
}

// Only asks for the stop; runSlice carries it out before the next instruction. When already
// stopped, nothing changes and the recorded event stays.
void DebugEngine::pause(StopReason reason) {
    std::lock_guard lock(mutex_);
    if (mode_ == Mode::stopped) return;
    mode_ = Mode::pauseAsked;
    pauseReason_ = reason;
    updateWatching();
}

void DebugEngine::resume() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::run;
    // Lets the instruction at the current PC run although a breakpoint marks it. Without this,
    // resuming from a breakpoint would stop at the same place again at once.
    leaveBreakOnce_ = true;
    stoppedFlag_.store(false);
    updateWatching();
}

void DebugEngine::stepInto(int n) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::stepInto;
    // Zero and negative counts are taken as one step.
    stepsLeft_ = std::max(n, 1);
    leaveBreakOnce_ = true;
    stoppedFlag_.store(false);
    updateWatching();
}

void DebugEngine::stepOver() {
    std::unique_lock lock(mutex_);
    // Decoded under the lock, so that no slice of this engine is moving PC or has its wrappers
    // installed meanwhile.
    const Instruction in = disassemble(cpu_.PC, peek4(cpu_, cpu_.PC));
    if (!in.stepsOver) {
        // stepInto takes mutex_ itself, so it has to be released first.
        lock.unlock();
        stepInto(1);
        return;
    }
    mode_ = Mode::runTo;
    // The SP condition keeps recursion from ending the step early. For a three-byte CALL at $8000
    // with SP = $F000 the target is $8003; a nested run of the same CALL comes back to $8003 with
    // SP at $EFFE or lower and is passed over, while the outer return restores $F000 and stops.
    target_ = static_cast<uint16_t>(cpu_.PC + in.length);
    targetNeedsSp_ = true;
    targetSp_ = cpu_.SP;
    leaveBreakOnce_ = true;
    stoppedFlag_.store(false);
    updateWatching();
}

void DebugEngine::stepOut() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::stepOut;
    // runSlice stops after a return instruction that leaves SP above this value.
    targetSp_ = cpu_.SP;
    leaveBreakOnce_ = true;
    stoppedFlag_.store(false);
    updateWatching();
}

// If PC is at the address already, the next slice stops without executing anything, since
// leaveBreakOnce_ affects breakpoints and not the target.
void DebugEngine::runTo(uint16_t address) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::runTo;
    target_ = address;
    // Has to be cleared, because an earlier stepOver may have left it set.
    targetNeedsSp_ = false;
    leaveBreakOnce_ = true;
    stoppedFlag_.store(false);
    updateWatching();
}

bool DebugEngine::stopped() const { return stoppedFlag_.load(); }

StopEvent DebugEngine::lastStop() const {
    std::lock_guard lock(mutex_);
    return last_;
}

// Returns to plain running even from a stop. rebuild() comes last, because it works out the
// watching flag from the emptied list, the empty trace and the new mode.
void DebugEngine::detach() {
    std::lock_guard lock(mutex_);
    breakpoints_.clear();
    nextId_ = 1;
    trace_.clear();
    traceNext_ = traceCount_ = 0;
    mode_ = Mode::run;
    stoppedFlag_.store(false);
    rebuild();
}

// Discards what was recorded. A length of 0 turns tracing off; any other makes slices go
// instruction by instruction.
void DebugEngine::setTraceLength(size_t n) {
    std::lock_guard lock(mutex_);
    trace_.assign(n, TraceEntry{});
    traceNext_ = traceCount_ = 0;
    updateWatching();
}

size_t DebugEngine::traceLength() const {
    std::lock_guard lock(mutex_);
    return trace_.size();
}

std::vector<TraceEntry> DebugEngine::trace() const {
    std::lock_guard lock(mutex_);
    std::vector<TraceEntry> out;
    out.reserve(traceCount_);
    // Copies the ring from the oldest entry on. With size 4, count 2 and next slot 2 it starts at
    // (2 + 4 - 2) % 4 = 0; when full with next slot 1 it starts at 1. An empty trace has count 0,
    // so the modulo by zero is not reached.
    for (size_t i = 0; i < traceCount_; ++i)
        out.push_back(trace_[(traceNext_ + trace_.size() - traceCount_ + i) % trace_.size()]);
    return out;
}

std::string DebugEngine::traceText(size_t lastN) const {
    // trace() locks and releases mutex_ itself, so the lock for symbols_ is taken only after it. A
    // lastN of 0 keeps all entries.
    std::vector<TraceEntry> entries = trace();
    if (lastN && entries.size() > lastN) entries.erase(entries.begin(), entries.end() - static_cast<long>(lastN));
    std::string out;
    std::lock_guard lock(mutex_);
    for (const TraceEntry& e : entries) {
        const Instruction in = disassemble(e.pc, e.bytes, &symbols_);
        std::string bytes;
        for (int i = 0; i < in.length; ++i) bytes += hex2(e.bytes[static_cast<size_t>(i)]).append(" ");
        char line[200];
        std::snprintf(line, sizeof line, "%04X  %-12s %-20s AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X\n",
                      e.pc, bytes.c_str(), in.text().c_str(), e.af, e.bc, e.de, e.hl, e.ix, e.iy, e.sp);
        out += line;
    }
    return out;
}

// Needs a trace of nonzero length and mutex_ held. pc and bytes were taken before the instruction
// ran, while the registers are read here, after it, and so show its results.
void DebugEngine::record(uint16_t pc, const std::array<uint8_t, 4>& bytes) {
    TraceEntry& e = trace_[traceNext_];
    e.pc = pc;
    e.bytes = bytes;
    e.af = static_cast<uint16_t>(cpu_.A << 8 | cpu_.F);
    e.bc = static_cast<uint16_t>(cpu_.B << 8 | cpu_.C);
    e.de = static_cast<uint16_t>(cpu_.D << 8 | cpu_.E);
    e.hl = static_cast<uint16_t>(cpu_.H << 8 | cpu_.L);
    e.ix = cpu_.IX, e.iy = cpu_.IY, e.sp = cpu_.SP;
    traceNext_ = (traceNext_ + 1) % trace_.size();
    traceCount_ = std::min(traceCount_ + 1, trace_.size());
}

// Called with mutex_ held. The event takes the current PC and a rising number, and is complete
// before the flag is set, so whoever sees stopped() become true finds the new event in lastStop().
void DebugEngine::stopHere(StopReason reason, int id, uint16_t address, uint8_t value) {
    mode_ = Mode::stopped;
    last_ = StopEvent{reason, id, cpu_.PC, address, value, ++stops_};
    stoppedFlag_.store(true);
}

// Meant for the point before an instruction. It uses up leaveBreakOnce_, so call it once per
// instruction. The table rules out most addresses before the list is searched.
bool DebugEngine::checkAddressBreak() {
    if (leaveBreakOnce_) {
        leaveBreakOnce_ = false;
        return false;
    }
    if (!addressBreaks_[cpu_.PC]) return false;
    for (const Breakpoint& b : breakpoints_) {
        if (!b.enabled || b.kind != BreakKind::address || b.first != cpu_.PC) continue;
        // A false condition moves on to the next breakpoint, since another one at the same address
        // may still stop.
        if (b.condition && !b.condition->holds(cpu_)) continue;
        stopHere(StopReason::breakpoint, b.id);
        return true;
    }
    return false;
}

void DebugEngine::runToMarks(int64_t& budget) {
    // The fast slices stop before each address with a breakpoint; the
    // breakpoint's condition decides whether to stop or to run on.
    while (budget > 0) {
        if (leaveBreakOnce_) {
            leaveBreakOnce_ = false;
            // Runs the one instruction that may be marked without consulting the table; from the
            // next one on, marks count again.
            budget -= step(cpu_);
            continue;
        }
        if (runMarked(cpu_, budget, addressBreaks_.data()) != 2) break;
        if (checkAddressBreak()) break;
        // The condition was false. This step moves past the mark, where runMarked would otherwise
        // stop again without progress.
        budget -= step(cpu_);
    }
    if (mode_ == Mode::stopped || budget < 0) budget = 0;
}

void DebugEngine::runSlice(int64_t& budget) {
    std::lock_guard lock(mutex_);
    if (mode_ == Mode::stopped) {
        budget = 0;
        return;
    }
    // An id of 0 means there is none. Of several enabled breakpoints of a kind, the first in the
    // list is the one reported.
    int interruptId = 0, haltId = 0;
    for (const Breakpoint& b : breakpoints_) {
        if (!b.enabled) continue;
        if (b.kind == BreakKind::interrupt && !interruptId) interruptId = b.id;
        if (b.kind == BreakKind::halt && !haltId) haltId = b.id;
    }
    // The quick path can notice nothing but addresses, so it is taken only in run mode, without a
    // trace and with no other kind of breakpoint enabled.
    bool onlyAddresses = mode_ == Mode::run && trace_.empty();
    for (const Breakpoint& b : breakpoints_) onlyAddresses &= !b.enabled || b.kind == BreakKind::address;
    if (onlyAddresses) {
        runToMarks(budget);
        return;
    }
    // Declared after the lock, so on each way out the original handlers are back before the mutex
    // is released.
    Wrappers wrappers(*watch_, breakpoints_);
    const bool tracing = !trace_.empty();
    while (budget > 0 && mode_ != Mode::stopped) {
        // Requests are served as step() serves them; an accepted one is a
        // boundary of its own, so a breakpoint on the handler's first
        // instruction is seen.
        if (const uint32_t before = cpu_.pendingRequests.load(relaxed)) {
            const uint16_t pcBefore = cpu_.PC;
            const int32_t accepted = acceptRequests(cpu_);
            // A request counts as served if the pending bits, PC or the time changed. Otherwise it
            // stays pending, for instance while interrupts are disabled, and the next instruction
            // runs as usual.
            if (cpu_.pendingRequests.load(relaxed) != before || cpu_.PC != pcBefore || accepted) {
                cpu_.totalTStates.store(cpu_.totalTStates.load(relaxed) + static_cast<uint64_t>(accepted), relaxed);
                budget -= accepted;
                // A stop here shows PC after the request was accepted and before the handler's
                // first instruction. Requests that include a reset do not count as interrupts.
                if (interruptId && (before & (requestNmiBit | requestInterruptBit)) && !(before & requestResetBit)) {
                    stopHere(StopReason::interrupt, interruptId);
                    break;
                }
                continue;
            }
        }
        if (mode_ == Mode::pauseAsked) {
            stopHere(pauseReason_, 0);
            break;
        }
        // Comes before the target test, so a breakpoint at the target address is reported as a
        // breakpoint and not as a finished step.
        if (checkAddressBreak()) break;
        if (mode_ == Mode::runTo && cpu_.PC == target_ && (!targetNeedsSp_ || cpu_.SP >= targetSp_)) {
            stopHere(StopReason::step, 0);
            break;
        }
        // Remembered so that time spent in HALT is not recorded in the trace and does not report
        // the same halt again.
        const bool wasHalted = cpu_.halted.load(relaxed) != 0;
        const uint16_t pc = cpu_.PC;
        std::array<uint8_t, 4> bytes{};
        // Fetched before execution, because the instruction may overwrite itself or switch the
        // bank it was read from.
        if (tracing || mode_ == Mode::stepOut) bytes = peek4(cpu_, pc);
        const int32_t t = executeInstruction(cpu_);
        cpu_.totalTStates.store(cpu_.totalTStates.load(relaxed) + static_cast<uint64_t>(t), relaxed);
        budget -= t;
        wrappers.recheck();
        if (tracing && !wasHalted) record(pc, bytes);
        if (watch_->hit.any) {
            // Copied and cleared, so that the hit is reported once. It is handled before the halt
            // and step tests, so a step that touches a watched place reports the watchpoint.
            const SliceWatch::Hit h = watch_->hit;
            watch_->hit = SliceWatch::Hit{};
            stopHere(h.reason, h.id, h.address, h.value);
            break;
        }
        if (haltId && !wasHalted && cpu_.halted.load(relaxed)) {
            stopHere(StopReason::halt, haltId);
            break;
        }
        // Accepted requests go round the loop before this line and do not count as steps. With a
        // count of 3 it goes 2, 1, 0 and stops after the third instruction.
        if (mode_ == Mode::stepInto && --stepsLeft_ <= 0) {
            stopHere(StopReason::step, 0);
            break;
        }
        // SP tells the routine's own return from others. If stepping began with SP = $EFFE, a
        // nested call returns to $EFFE and goes on, while the routine's own RET gives $F000 and
        // stops. A conditional return that is not taken leaves SP unchanged and goes on too.
        if (mode_ == Mode::stepOut && !wasHalted && isReturn(bytes) && cpu_.SP > targetSp_) {
            stopHere(StopReason::step, 0);
            break;
        }
    }
    // A stop ends the budget; the overshoot of the last instruction is forgiven, as in the fast slices.
    if (mode_ == Mode::stopped || budget < 0) budget = 0;
}

}  // namespace vexo
