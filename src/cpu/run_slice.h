// The execution loop's slice on a local copy of the registers. The flat and
// the paged slice are compiled in files of their own (run_slice_flat.cpp,
// run_slice_paged.cpp), so that the two large functions build side by side;
// runBudget (run_loop.cpp) chooses between them.
//
// The registers live in a local object for the whole slice, so that the
// compiler keeps them in host registers: a byte stored to emulated memory
// cannot alias them. They are written back to the processor record before
// every call out of the loop (page and port handlers, request acceptance,
// prefixed routines), which may read or change them, and read again after.
// A handler may also change the pages, the requests and totalTStates, so
// those are read again after any such call.
//
// While the 16 pages form one contiguous 64 KB block with no handlers
// (flatMemory), the loop addresses that block directly; pages change on this
// thread only inside those calls, so the flat state is checked after them.
#pragma once

#include "cpu/operands.h"
#include "cpu/table_main.h"

namespace vexo {
namespace run_slice {

inline constexpr auto relaxed = std::memory_order_relaxed;

template <bool Flat>
struct LocalState {
    uint8_t A, B, C, D, E, F, H, L;
    uint8_t altA, altB, altC, altD, altE, altF, altH, altL;
    uint16_t IX, IY, SP, PC;
    uint8_t R, I, iff1, iff2, interruptMode;
    uint8_t* memory = nullptr;  // the flat block this loop addresses (Flat only)
    uint64_t total = 0;         // totalTStates as of the last call out or instruction
    bool leave = false;         // a call out changed the bus from the form this loop is made for

    VEXO_HOT_INLINE void load() {
        A = cpu.A, B = cpu.B, C = cpu.C, D = cpu.D, E = cpu.E, F = cpu.F, H = cpu.H, L = cpu.L;
        altA = cpu.altA, altB = cpu.altB, altC = cpu.altC, altD = cpu.altD;
        altE = cpu.altE, altF = cpu.altF, altH = cpu.altH, altL = cpu.altL;
        IX = cpu.IX, IY = cpu.IY, SP = cpu.SP, PC = cpu.PC;
        R = cpu.R, I = cpu.I, iff1 = cpu.iff1, iff2 = cpu.iff2, interruptMode = cpu.interruptMode;
    }
    VEXO_HOT_INLINE void store() const {
        cpu.A = A, cpu.B = B, cpu.C = C, cpu.D = D, cpu.E = E, cpu.F = F, cpu.H = H, cpu.L = L;
        cpu.altA = altA, cpu.altB = altB, cpu.altC = altC, cpu.altD = altD;
        cpu.altE = altE, cpu.altF = altF, cpu.altH = altH, cpu.altL = altL;
        cpu.IX = IX, cpu.IY = IY, cpu.SP = SP, cpu.PC = PC;
        cpu.R = R, cpu.I = I, cpu.iff1 = iff1, cpu.iff2 = iff2, cpu.interruptMode = interruptMode;
    }
    // After a call out: a handler may have added to the count or changed the pages.
    VEXO_HOT_INLINE void reloadAfterCall() {
        load();
        total = cpu.totalTStates.load(std::memory_order_relaxed);
        if (Flat ? flatMemory != memory : flatMemory != nullptr) leave = true;
    }
    // Runs f with the record up to date, then takes the registers back.
    template <class Call>
    VEXO_HOT_INLINE auto callOut(Call f) {
        store();
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            reloadAfterCall();
        } else {
            const auto r = f();
            reloadAfterCall();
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
        if (const uint8_t* m = cpu.fastRead[a >> 12]) [[likely]]
            return m[a & 0x0FFF];
        return s.callOut([a] { return readByteSlow(a); });
    }
}
template <bool Flat>
VEXO_HOT_INLINE void busWrite(LocalState<Flat>& s, uint32_t address, uint8_t value) {
    const uint16_t a = static_cast<uint16_t>(address);
    if constexpr (Flat) {
        s.memory[a] = value;
    } else {
        if (uint8_t* m = cpu.fastWrite[a >> 12]) [[likely]]
            m[a & 0x0FFF] = value;
        else
            s.callOut([a, value] { writeByteSlow(a, value); });
    }
}
template <bool Flat>
VEXO_HOT_INLINE uint8_t busIn(LocalState<Flat>& s, uint32_t port) {
    const uint8_t p = static_cast<uint8_t>(port);
    const PortInHandler h = cpu.ports[p].inHandler;
    if (!h) return 0xFF;
    return s.callOut([h, p] { return h(cpu.busContext, p); });
}
template <bool Flat>
VEXO_HOT_INLINE void busOut(LocalState<Flat>& s, uint32_t port, uint8_t value) {
    const uint8_t p = static_cast<uint8_t>(port);
    if (const PortOutHandler h = cpu.ports[p].outHandler) s.callOut([h, p, value] { h(cpu.busContext, p, value); });
}
template <bool Flat>
VEXO_HOT_INLINE int32_t prefixed(LocalState<Flat>& s, int table) {
    return s.callOut([table] { return executeNext(table); });
}

// One unprefixed instruction on the local state, the routine inlined.
// clang-format off
#define VEXO_OP(n) case n: return ops::mainOp<n>(s);
#define VEXO_OP16(h) \
    VEXO_OP(h + 0x0) VEXO_OP(h + 0x1) VEXO_OP(h + 0x2) VEXO_OP(h + 0x3) \
    VEXO_OP(h + 0x4) VEXO_OP(h + 0x5) VEXO_OP(h + 0x6) VEXO_OP(h + 0x7) \
    VEXO_OP(h + 0x8) VEXO_OP(h + 0x9) VEXO_OP(h + 0xA) VEXO_OP(h + 0xB) \
    VEXO_OP(h + 0xC) VEXO_OP(h + 0xD) VEXO_OP(h + 0xE) VEXO_OP(h + 0xF)
// clang-format on

template <bool Flat>
VEXO_HOT_INLINE int32_t runOpcode(LocalState<Flat>& s, uint8_t op) {
    switch (op) {
        VEXO_OP16(0x00)
        VEXO_OP16(0x10)
        VEXO_OP16(0x20)
        VEXO_OP16(0x30)
        VEXO_OP16(0x40)
        VEXO_OP16(0x50)
        VEXO_OP16(0x60)
        VEXO_OP16(0x70)
        VEXO_OP16(0x80)
        VEXO_OP16(0x90)
        VEXO_OP16(0xA0)
        VEXO_OP16(0xB0)
        VEXO_OP16(0xC0)
        VEXO_OP16(0xD0)
        VEXO_OP16(0xE0)
        VEXO_OP16(0xF0)
    }
    __builtin_unreachable();
}

#undef VEXO_OP16
#undef VEXO_OP

// The instruction after a request acceptance that changed the pages: it runs
// on the record, as step() runs it.
__attribute__((noinline)) inline int32_t runOnRecord() {
    if (cpu.halted.load(relaxed)) return 4;
    const uint8_t op = readByte(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    const int32_t t = mainTable[op]();
    cpu.R = (cpu.R + 1) & 0x7F;
    return t;
}

// Runs steps until the budget is spent (returns true) or the bus stops being
// the form this loop was made for (returns false, the step completed).
//
// Threaded dispatch: every routine ends in its own copy of the bookkeeping
// and the next fetch and jump, so the host's branch predictor sees one
// indirect jump per routine instead of one shared jump.
// clang-format off
#define VEXO_L(n) &&op##n,
#define VEXO_L16(h) \
    VEXO_L(h##0) VEXO_L(h##1) VEXO_L(h##2) VEXO_L(h##3) VEXO_L(h##4) VEXO_L(h##5) VEXO_L(h##6) VEXO_L(h##7) \
    VEXO_L(h##8) VEXO_L(h##9) VEXO_L(h##A) VEXO_L(h##B) VEXO_L(h##C) VEXO_L(h##D) VEXO_L(h##E) VEXO_L(h##F)
#define VEXO_T(n)                              \
    op##n:                                     \
        t = ops::mainOp<n>(s);                 \
        s.R = (s.R + 1) & 0x7F;                \
        s.total += static_cast<uint64_t>(t);   \
        cpu.totalTStates.store(s.total, relaxed); \
        if (budget <= t) [[unlikely]] goto spent; \
        budget -= t;                           \
        if (s.leave) [[unlikely]] goto left;   \
        if (cpu.pendingRequests.load(relaxed) | cpu.halted.load(relaxed)) [[unlikely]] goto general; \
        if constexpr (Marked) if (marks[s.PC]) [[unlikely]] goto marked; \
        op = busRead(s, s.PC);                 \
        s.PC = static_cast<uint16_t>(s.PC + 1); \
        goto *labels[op];
#define VEXO_T16(h) \
    VEXO_T(h##0) VEXO_T(h##1) VEXO_T(h##2) VEXO_T(h##3) VEXO_T(h##4) VEXO_T(h##5) VEXO_T(h##6) VEXO_T(h##7) \
    VEXO_T(h##8) VEXO_T(h##9) VEXO_T(h##A) VEXO_T(h##B) VEXO_T(h##C) VEXO_T(h##D) VEXO_T(h##E) VEXO_T(h##F)
// clang-format on

// Marked: stops before an instruction whose address has a nonzero byte in
// marks (64 KB), returning 2 with PC there (the debugger's breakpoints).
template <bool Flat, bool Marked = false>
int runSlice(int64_t& budgetLeft, [[maybe_unused]] const uint8_t* marks = nullptr) {
    static const void* const labels[256] = {VEXO_L16(0x0) VEXO_L16(0x1) VEXO_L16(0x2) VEXO_L16(0x3) VEXO_L16(0x4)
                                                VEXO_L16(0x5) VEXO_L16(0x6) VEXO_L16(0x7) VEXO_L16(0x8) VEXO_L16(0x9)
                                                    VEXO_L16(0xA) VEXO_L16(0xB) VEXO_L16(0xC) VEXO_L16(0xD)
                                                        VEXO_L16(0xE) VEXO_L16(0xF)};
    LocalState<Flat> s;
    s.load();
    s.memory = flatMemory;
    s.total = cpu.totalTStates.load(relaxed);
    int64_t budget = budgetLeft;
    int32_t t;
    uint8_t op;
general:
    // A step with requests or the halted state, as step() runs it.
    {
        int32_t accepted = 0;
        bool onRecord = false;
        if (cpu.pendingRequests.load(relaxed)) {
            accepted = s.callOut([] { return acceptRequests(); });
            s.total += static_cast<uint64_t>(accepted);
            cpu.totalTStates.store(s.total, relaxed);
            // The flat block must still be the one this loop addresses.
            onRecord = Flat && s.leave;
        }
        if (onRecord || cpu.halted.load(relaxed)) {
            t = onRecord ? s.callOut([] { return runOnRecord(); }) : 4;
        } else if (accepted) {
            if constexpr (Marked) {
                if (marks[s.PC]) {
                    if (budget <= accepted) goto spent;
                    budget -= accepted;
                    goto marked;
                }
            }
            // The instruction after an acceptance.
            op = busRead(s, s.PC);
            s.PC = static_cast<uint16_t>(s.PC + 1);
            t = runOpcode(s, op);
            s.R = (s.R + 1) & 0x7F;
        } else {
            if constexpr (Marked)
                if (marks[s.PC]) goto marked;
            op = busRead(s, s.PC);
            s.PC = static_cast<uint16_t>(s.PC + 1);
            goto* labels[op];
        }
        // The budget counts the acceptance and the step after it together.
        s.total += static_cast<uint64_t>(t);
        cpu.totalTStates.store(s.total, relaxed);
        const int64_t step = accepted + t;
        if (budget <= step) goto spent;
        budget -= step;
        if (s.leave) goto left;
        goto general;
    }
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
spent:
    // The overshoot of the last instruction is forgiven.
    budgetLeft = 0;
    s.store();
    return true;
left:
    budgetLeft = budget;
    s.store();
    return false;
marked:
    __attribute__((unused));  // reached only when Marked
    budgetLeft = budget;
    s.store();
    return 2;
}

#undef VEXO_T16
#undef VEXO_T
#undef VEXO_L16
#undef VEXO_L

}  // namespace run_slice

// One slice on each form of the bus; true when the budget is spent, false
// when the bus changed form (the step that changed it completed).
bool runSliceFlat(int64_t& budgetLeft);
bool runSlicePaged(int64_t& budgetLeft);
// The same stopping before marked addresses: 1 budget spent, 0 bus changed, 2 at a mark.
int runSliceFlatMarked(int64_t& budgetLeft, const uint8_t* marks);
int runSlicePagedMarked(int64_t& budgetLeft, const uint8_t* marks);

}  // namespace vexo
