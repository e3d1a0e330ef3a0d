// The execution loop's slice on a local copy of the registers. The flat and
// the paged slice are compiled in files of their own (run_slice_flat.cpp,
// run_slice_paged.cpp), so that the two large functions build side by side;
// runBudget (run_loop.cpp) chooses between them.
//
// The registers that unprefixed instructions use live in a local object for
// the whole slice, so that the compiler keeps them in host registers: a byte
// stored to emulated memory cannot alias them. They are written back to the
// processor record before every call out of the loop (page and port
// handlers, request acceptance, prefixed routines), which may read or change
// them, and read again after.
// A handler may also change the pages, the requests and totalTStates, so
// those are read again after any such call.
//
// While the 16 pages form one contiguous 64 KB block with no handlers
// (flatMemory), the loop addresses that block directly; pages change on this
// thread only inside those calls, so the flat state is checked after them.
//
// Dispatch: by default threaded (computed goto, a GNU extension): every
// routine ends in its own copy of the bookkeeping and the next fetch and
// jump, so the host's branch predictor sees one indirect jump per routine
// instead of one shared jump. Built with VEXO_CPU_SWITCH_DISPATCH (CMake
// VEXO_CPU_DISPATCH=switch), the loop is a plain switch in standard C++ with
// one shared tail.
#pragma once

#include "cpu/operands.h"
#include "cpu/table_main.h"

#if defined(__GNUC__)
#define VEXO_NOINLINE __attribute__((noinline))
#else
#define VEXO_NOINLINE
#endif
#if !defined(VEXO_CPU_SWITCH_DISPATCH) && !defined(__GNUC__)
#error "threaded dispatch needs GNU C++ (computed goto); build with -DVEXO_CPU_DISPATCH=switch"
#endif

namespace vexo {
namespace run_slice {

inline constexpr auto relaxed = std::memory_order_relaxed;

template <bool Flat>
struct LocalState {
    Z80State& cpu;  // the record this slice runs
    // The registers every unprefixed instruction may use, in host registers.
    uint8_t A, B, C, D, E, F, H, L;
    uint16_t SP, PC;
    uint8_t R;
    // The rest stay in the record: only EX AF,AF', EXX, DI and EI of the
    // unprefixed instructions touch them, and the prefixed ones run there.
    uint8_t &altA, &altB, &altC, &altD, &altE, &altF, &altH, &altL;
    uint8_t &iff1, &iff2;
    uint8_t* memory = nullptr;  // the flat block this loop addresses (Flat only)
    uint64_t total = 0;         // totalTStates as of the last call out or instruction
    bool leave = false;         // a call out changed the bus from the form this loop is made for

    explicit LocalState(Z80State& record)
        : cpu(record),
          altA(record.altA),
          altB(record.altB),
          altC(record.altC),
          altD(record.altD),
          altE(record.altE),
          altF(record.altF),
          altH(record.altH),
          altL(record.altL),
          iff1(record.iff1),
          iff2(record.iff2) {
        load();
        memory = cpu.flatMemory;
        total = cpu.totalTStates.load(relaxed);
    }

    VEXO_HOT_INLINE void load() {
        A = cpu.A, B = cpu.B, C = cpu.C, D = cpu.D, E = cpu.E, F = cpu.F, H = cpu.H, L = cpu.L;
        SP = cpu.SP, PC = cpu.PC, R = cpu.R;
    }
    VEXO_HOT_INLINE void store() const {
        cpu.A = A, cpu.B = B, cpu.C = C, cpu.D = D, cpu.E = E, cpu.F = F, cpu.H = H, cpu.L = L;
        cpu.SP = SP, cpu.PC = PC, cpu.R = R;
    }
    // After a call out: a handler may have changed the registers, added to
    // the count or changed the pages.
    VEXO_HOT_INLINE void reloadAfterCall() {
        load();
        total = cpu.totalTStates.load(relaxed);
        if (Flat ? cpu.flatMemory != memory : cpu.flatMemory != nullptr) leave = true;
    }
    // The same out of line, for the paged slice: it calls out from every
    // access to a handler page, and inline copies there would make the slice
    // several times larger than the flat one.
    VEXO_NOINLINE void storeOutOfLine() const { store(); }
    VEXO_NOINLINE void reloadOutOfLine() { reloadAfterCall(); }
    VEXO_HOT_INLINE void writeBack() const {
        if constexpr (Flat)
            store();
        else
            storeOutOfLine();
    }
    VEXO_HOT_INLINE void takeBack() {
        if constexpr (Flat)
            reloadAfterCall();
        else
            reloadOutOfLine();
    }
    // Runs f with the record up to date, then takes the registers back.
    template <class Call>
    VEXO_HOT_INLINE auto callOut(Call f) {
        writeBack();
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            takeBack();
        } else {
            const auto r = f();
            takeBack();
            return r;
        }
    }
};

// The bus of the local state: the flat block, or the pages with their
// handlers called out of line.
template <bool Flat>
VEXO_HOT_INLINE uint8_t busRead(LocalState<Flat>& s, uint32_t address) {
    const uint16_t a = static_cast<uint16_t>(address);
    if constexpr (Flat) {
        return s.memory[a];
    } else {
        if (const uint8_t* m = s.cpu.fastRead[a >> 12]) [[likely]]
            return m[a & 0x0FFF];
        return s.callOut([&cpu = s.cpu, a] { return readByteSlow(cpu, a); });
    }
}
template <bool Flat>
VEXO_HOT_INLINE void busWrite(LocalState<Flat>& s, uint32_t address, uint8_t value) {
    const uint16_t a = static_cast<uint16_t>(address);
    if constexpr (Flat) {
        s.memory[a] = value;
    } else {
        if (uint8_t* m = s.cpu.fastWrite[a >> 12]) [[likely]]
            m[a & 0x0FFF] = value;
        else
            s.callOut([&cpu = s.cpu, a, value] { writeByteSlow(cpu, a, value); });
    }
}
template <bool Flat>
VEXO_HOT_INLINE uint8_t busIn(LocalState<Flat>& s, uint32_t port) {
    const uint8_t p = static_cast<uint8_t>(port);
    const PortInHandler h = s.cpu.ports[p].inHandler;
    if (!h) return 0xFF;
    return s.callOut([h, context = s.cpu.busContext, p] { return h(context, p); });
}
template <bool Flat>
VEXO_HOT_INLINE void busOut(LocalState<Flat>& s, uint32_t port, uint8_t value) {
    const uint8_t p = static_cast<uint8_t>(port);
    if (const PortOutHandler h = s.cpu.ports[p].outHandler)
        s.callOut([h, context = s.cpu.busContext, p, value] { h(context, p, value); });
}
template <bool Flat>
VEXO_HOT_INLINE int32_t prefixed(LocalState<Flat>& s, OpcodeTable table) {
    return s.callOut([&cpu = s.cpu, table] { return executeNext(cpu, table); });
}
template <bool Flat>
VEXO_HOT_INLINE Z80State& record(LocalState<Flat>& s) {
    return s.cpu;
}
template <bool Flat>
VEXO_HOT_INLINE void addToTotal(LocalState<Flat>& s, int32_t t) {
    s.total += static_cast<uint64_t>(t);
    s.cpu.totalTStates.store(s.total, relaxed);
}

// The bookkeeping after every instruction and halted cycle, t its T-states:
// the count, the budget (the overshoot of the last step is forgiven), a bus
// that changed form, requests and the halted state, a debugger mark; then the
// next fetch and its dispatch.
// clang-format off
#define VEXO_TAIL                                                                                     \
    addToTotal(s, t);                                                                                 \
    if (budget <= t) [[unlikely]] goto spent;                                                         \
    budget -= t;                                                                                      \
    if (s.leave) [[unlikely]] goto left;                                                              \
    if (cpu.pendingRequests.load(relaxed) | cpu.halted.load(relaxed)) [[unlikely]] goto general;      \
    if (Marked && marks[s.PC]) [[unlikely]] goto marked;                                              \
    op = ops::fetchOpcode(s);                                                                         \
    VEXO_DISPATCH;

#if defined(VEXO_CPU_SWITCH_DISPATCH)
#define VEXO_DISPATCH goto dispatch
#define VEXO_CASE(n) case n: t = ops::mainOp<n>(s); break;
#define VEXO_CASE16(h) \
    VEXO_CASE(h##0) VEXO_CASE(h##1) VEXO_CASE(h##2) VEXO_CASE(h##3) VEXO_CASE(h##4) VEXO_CASE(h##5) \
    VEXO_CASE(h##6) VEXO_CASE(h##7) VEXO_CASE(h##8) VEXO_CASE(h##9) VEXO_CASE(h##A) VEXO_CASE(h##B) \
    VEXO_CASE(h##C) VEXO_CASE(h##D) VEXO_CASE(h##E) VEXO_CASE(h##F)
#else
#define VEXO_DISPATCH goto* labels[op]
#define VEXO_L(n) &&op##n,
#define VEXO_L16(h) \
    VEXO_L(h##0) VEXO_L(h##1) VEXO_L(h##2) VEXO_L(h##3) VEXO_L(h##4) VEXO_L(h##5) VEXO_L(h##6) VEXO_L(h##7) \
    VEXO_L(h##8) VEXO_L(h##9) VEXO_L(h##A) VEXO_L(h##B) VEXO_L(h##C) VEXO_L(h##D) VEXO_L(h##E) VEXO_L(h##F)
// One routine inlined, with its own copy of the tail.
#define VEXO_T(n)                  \
    op##n:                         \
        t = ops::mainOp<n>(s);     \
        ops::countFetch(s);        \
        VEXO_TAIL
#define VEXO_T16(h) \
    VEXO_T(h##0) VEXO_T(h##1) VEXO_T(h##2) VEXO_T(h##3) VEXO_T(h##4) VEXO_T(h##5) VEXO_T(h##6) VEXO_T(h##7) \
    VEXO_T(h##8) VEXO_T(h##9) VEXO_T(h##A) VEXO_T(h##B) VEXO_T(h##C) VEXO_T(h##D) VEXO_T(h##E) VEXO_T(h##F)
#endif
// clang-format on

// Runs steps until the budget is spent (returns 1) or the bus stops being the
// form this loop was made for (returns 0, the step completed; or, when a
// request's acceptance changed the flat block, the acceptance done and its
// instruction left to the next slice).
//
// Marked: stops before an instruction whose address has a nonzero byte in
// marks (64 KB), returning 2 with PC there (the debugger's breakpoints).
template <bool Flat, bool Marked = false>
int runSlice(Z80State& cpu, int64_t& budgetLeft, [[maybe_unused]] const uint8_t* marks = nullptr) {
#if !defined(VEXO_CPU_SWITCH_DISPATCH)
    static const void* const labels[256] = {VEXO_L16(0x0) VEXO_L16(0x1) VEXO_L16(0x2) VEXO_L16(0x3) VEXO_L16(0x4)
                                                VEXO_L16(0x5) VEXO_L16(0x6) VEXO_L16(0x7) VEXO_L16(0x8) VEXO_L16(0x9)
                                                    VEXO_L16(0xA) VEXO_L16(0xB) VEXO_L16(0xC) VEXO_L16(0xD)
                                                        VEXO_L16(0xE) VEXO_L16(0xF)};
#endif
    LocalState<Flat> s(cpu);
    int64_t budget = budgetLeft;
    int32_t t;
    uint8_t op;
general:
    // A step with requests or the halted state, served as step() serves them.
    if (cpu.pendingRequests.load(relaxed)) {
        const int32_t accepted = s.callOut([&cpu] { return acceptRequests(cpu); });
        addToTotal(s, accepted);
        // The budget counts the acceptance and the step after it together.
        budget -= accepted;
        // The flat block this loop addresses is gone: the instruction runs in
        // the next slice, on the bus as it is now.
        if (Flat && s.leave) goto left;
    }
    if (cpu.halted.load(relaxed)) {
        t = 4;
        goto tail;
    }
    if (Marked && marks[s.PC]) {
        if (budget <= 0) goto spent;
        goto marked;
    }
    op = ops::fetchOpcode(s);
    VEXO_DISPATCH;
#if defined(VEXO_CPU_SWITCH_DISPATCH)
dispatch:
    switch (op) {
        VEXO_CASE16(0x0)
        VEXO_CASE16(0x1)
        VEXO_CASE16(0x2)
        VEXO_CASE16(0x3)
        VEXO_CASE16(0x4)
        VEXO_CASE16(0x5)
        VEXO_CASE16(0x6)
        VEXO_CASE16(0x7)
        VEXO_CASE16(0x8)
        VEXO_CASE16(0x9)
        VEXO_CASE16(0xA)
        VEXO_CASE16(0xB)
        VEXO_CASE16(0xC)
        VEXO_CASE16(0xD)
        VEXO_CASE16(0xE)
        VEXO_CASE16(0xF)
    }
    ops::countFetch(s);
#else
    VEXO_T16(0x0)
    VEXO_T16(0x1)
    VEXO_T16(0x2)
    VEXO_T16(0x3)
    VEXO_T16(0x4)
    VEXO_T16(0x5)
    VEXO_T16(0x6)
    VEXO_T16(0x7)
    VEXO_T16(0x8)
    VEXO_T16(0x9)
    VEXO_T16(0xA)
    VEXO_T16(0xB)
    VEXO_T16(0xC)
    VEXO_T16(0xD)
    VEXO_T16(0xE)
    VEXO_T16(0xF)
#endif
tail:
    VEXO_TAIL
spent:
    budgetLeft = 0;
    s.store();
    return 1;
left:
    budgetLeft = budget;
    s.store();
    return 0;
marked:
    budgetLeft = budget;
    s.store();
    return 2;
}

#undef VEXO_TAIL
#undef VEXO_DISPATCH
#undef VEXO_CASE16
#undef VEXO_CASE
#undef VEXO_T16
#undef VEXO_T
#undef VEXO_L16
#undef VEXO_L

}  // namespace run_slice

// One slice on each form of the bus; 1 when the budget is spent, 0 when the
// bus changed form.
int runSliceFlat(Z80State& cpu, int64_t& budgetLeft);
int runSlicePaged(Z80State& cpu, int64_t& budgetLeft);
// The same stopping before marked addresses: 2 at a mark.
int runSliceFlatMarked(Z80State& cpu, int64_t& budgetLeft, const uint8_t* marks);
int runSlicePagedMarked(Z80State& cpu, int64_t& budgetLeft, const uint8_t* marks);

}  // namespace vexo
