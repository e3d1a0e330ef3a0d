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
// those are read again after any such call (the count lives in the record).
//
// While the 16 pages form one contiguous 64 KB block with no handlers
// (flatMemory), the loop addresses that block directly; pages change on this
// thread only inside those calls, so the flat state is checked after them.
// Otherwise the paged slice addresses the block that most plain pages share
// (pageBlock) directly below the first page that is not its own, tests one
// bit per page above it, and goes through the page's host block or its
// handler only for pages that are not the block's own. The write-back and
// reload around a handler call stay inline: measured, moving them out of
// line (which makes the local registers escape to memory) made the paged
// slice a third slower, and leaving them out altogether gained nothing; what
// the paged slice pays for is the page test on every access.
//
// Dispatch: by default threaded (computed goto, a GNU extension): every
// routine ends in its own copy of the bookkeeping and the next fetch and
// jump, so the host's branch predictor sees one indirect jump per routine
// instead of one shared jump. Built with VEXO_CPU_SWITCH_DISPATCH (CMake
// VEXO_CPU_DISPATCH=switch), the loop is a plain switch in standard C++ with
// one shared tail.
#pragma once

#include <bit>

#include "cpu/operands.h"
#include "cpu/table_main.h"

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
    // R's count: the loop adds 1 per fetch; its low 7 bits are R's, bit 7
    // stays the record's (store()).
    uint8_t R;
    uint8_t Q;
    // The rest stay in the record: only EX AF,AF', EXX, DI and EI of the
    // unprefixed instructions touch them, and the prefixed ones run there.
    uint8_t &altA, &altB, &altC, &altD, &altE, &altF, &altH, &altL;
    uint8_t &iff1, &iff2;
    uint8_t* memory = nullptr;  // the flat block this loop addresses (Flat only)
    // The paged form's copy of the record's pageBlock and pagesElsewhere,
    // and the address below which every page is the block's own.
    uintptr_t block = 0;
    uint32_t elsewhere = 0xFFFFFFFF;
    uint32_t ownBelow = 0;
    // The budget left. When a call out changes the bus from the form this
    // loop is made for (leave), the budget is set aside in heldBudget and
    // counts on from 0, so that the budget test after the instruction ends
    // the slice without a test of its own.
    int64_t budget = 0;
    int64_t heldBudget = 0;
    bool leave = false;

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
        takePages();
    }
    VEXO_HOT_INLINE void takePages() {
        block = cpu.pageBlock;
        elsewhere = cpu.pagesElsewhere;
        const uint32_t pages = (elsewhere | (elsewhere >> 16)) & 0xFFFF;
        ownBelow = static_cast<uint32_t>(std::countr_zero(pages | 0x10000u)) << 12;
    }

    VEXO_HOT_INLINE void load() {
        A = cpu.A, B = cpu.B, C = cpu.C, D = cpu.D, E = cpu.E, F = cpu.F, H = cpu.H, L = cpu.L;
        SP = cpu.SP, PC = cpu.PC, R = cpu.R, Q = cpu.Q;
    }
    VEXO_HOT_INLINE void store() const {
        cpu.A = A, cpu.B = B, cpu.C = C, cpu.D = D, cpu.E = E, cpu.F = F, cpu.H = H, cpu.L = L;
        cpu.SP = SP, cpu.PC = PC, cpu.Q = Q;
        cpu.R = static_cast<uint8_t>((cpu.R & 0x80) | (R & 0x7F));
    }
    // After a call out: a handler may have changed the registers or the pages.
    VEXO_HOT_INLINE void reloadAfterCall() {
        load();
        if constexpr (!Flat) takePages();
        if ((Flat ? cpu.flatMemory != memory : cpu.flatMemory != nullptr) && !leave) [[unlikely]] {
            leave = true;
            heldBudget = budget;
            budget = 0;
        }
    }
    // The budget as it is, set aside or not.
    VEXO_HOT_INLINE int64_t realBudget() const { return leave ? heldBudget + budget : budget; }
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

// The bus of the local state: the flat block; or the paged bus, where a
// page of the block most pages share is addressed directly (one bit of
// elsewhere tested), a plain page elsewhere through its host block, and a
// handler page by a call out.
template <bool Flat>
VEXO_HOT_INLINE bool ownPage(const LocalState<Flat>& s, uint16_t a, bool write) {
    if (a < s.ownBelow) [[likely]]
        return true;
    return !((s.elsewhere >> ((a >> 12) + (write ? 16 : 0))) & 1);
}
template <bool Flat>
VEXO_HOT_INLINE uint8_t* ownByte(const LocalState<Flat>& s, uint16_t a) {
    return reinterpret_cast<uint8_t*>(s.block + a);
}
template <bool Flat>
VEXO_HOT_INLINE uint8_t busRead(LocalState<Flat>& s, uint32_t address) {
    const uint16_t a = static_cast<uint16_t>(address);
    if constexpr (Flat) {
        return s.memory[a];
    } else {
        if (ownPage(s, a, false)) [[likely]]
            return *ownByte(s, a);
        if (const uint8_t* m = s.cpu.fastRead[a >> 12]) return m[a & 0x0FFF];
        return s.callOut([&cpu = s.cpu, a] { return readByteSlow(cpu, a); });
    }
}
template <bool Flat>
VEXO_HOT_INLINE void busWrite(LocalState<Flat>& s, uint32_t address, uint8_t value) {
    const uint16_t a = static_cast<uint16_t>(address);
    if constexpr (Flat) {
        s.memory[a] = value;
    } else {
        if (ownPage(s, a, true)) [[likely]]
            *ownByte(s, a) = value;
        else if (uint8_t* m = s.cpu.fastWrite[a >> 12])
            m[a & 0x0FFF] = value;
        else
            s.callOut([&cpu = s.cpu, a, value] { writeByteSlow(cpu, a, value); });
    }
}
// Words: on the paged bus, when a byte is on a handler page, one call out
// serves both bytes, each through its own page and in their order (a stack
// on a handler page costs one call out per push or pop, not two). Found by
// argument-dependent lookup in place of ops::readWord and ops::writeWord.
template <bool Flat>
VEXO_HOT_INLINE uint16_t readWord(LocalState<Flat>& s, uint32_t address) {
    const uint16_t a = static_cast<uint16_t>(address), b = static_cast<uint16_t>(address + 1);
    if constexpr (Flat) {
        return static_cast<uint16_t>(s.memory[a] | (s.memory[b] << 8));
    } else {
        if (a + 1u < s.ownBelow || (ownPage(s, a, false) && ownPage(s, b, false))) [[likely]]
            return static_cast<uint16_t>(*ownByte(s, a) | (*ownByte(s, b) << 8));
        const uint8_t* const ma = s.cpu.fastRead[a >> 12];
        const uint8_t* const mb = s.cpu.fastRead[b >> 12];
        if (ma && mb) return static_cast<uint16_t>(ma[a & 0x0FFF] | (mb[b & 0x0FFF] << 8));
        return s.callOut([&cpu = s.cpu, a, b] {
            const uint8_t lo = readByte(cpu, a);
            return static_cast<uint16_t>(lo | (readByte(cpu, b) << 8));
        });
    }
}
template <bool Flat>
VEXO_HOT_INLINE void writeWord(LocalState<Flat>& s, uint32_t address, uint16_t value) {
    const uint16_t a = static_cast<uint16_t>(address), b = static_cast<uint16_t>(address + 1);
    const uint8_t lo = static_cast<uint8_t>(value), hi = static_cast<uint8_t>(value >> 8);
    if constexpr (Flat) {
        s.memory[a] = lo;
        s.memory[b] = hi;
    } else {
        if (a + 1u < s.ownBelow || (ownPage(s, a, true) && ownPage(s, b, true))) [[likely]] {
            *ownByte(s, a) = lo;
            *ownByte(s, b) = hi;
            return;
        }
        uint8_t* const ma = s.cpu.fastWrite[a >> 12];
        uint8_t* const mb = s.cpu.fastWrite[b >> 12];
        if (ma && mb) {
            ma[a & 0x0FFF] = lo;
            mb[b & 0x0FFF] = hi;
        } else {
            s.callOut([&cpu = s.cpu, a, b, lo, hi] {
                writeByte(cpu, a, lo);
                writeByte(cpu, b, hi);
            });
        }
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
VEXO_HOT_INLINE void countRefresh(LocalState<Flat>& s) {
    ++s.R;
}
template <bool Flat>
VEXO_HOT_INLINE Z80State& record(LocalState<Flat>& s) {
    return s.cpu;
}
template <bool Flat>
VEXO_HOT_INLINE void addToTotal(LocalState<Flat>& s, int32_t t) {
    addToTotal(s.cpu, t);
}

// Whether the instruction of an opcode can halt the processor or begin the
// EI delay: HALT, EI, and DD / FD (DD 76, and a prefix that the next one
// replaces). The halted state and the delay are set by the processor alone
// and cleared by it at the next boundary, so the other opcodes' tails need
// not read them.
constexpr bool mayHaltOrDelay(unsigned op) { return op == 0x76 || op == 0xFB || op == 0xDD || op == 0xFD; }

// The bookkeeping after every instruction and halted cycle, t its T-states:
// the count, the budget (the overshoot of the last step is forgiven; a bus
// that changed form ends the slice here too, see LocalState::budget),
// requests and the halted state, a debugger mark; then the next fetch and
// its dispatch.
// clang-format off
#define VEXO_TAIL(halting)                                                                             \
    addToTotal(s, t);                                                                                  \
    if (s.budget <= t) [[unlikely]] goto spent;                                                        \
    s.budget -= t;                                                                                     \
    if (cpu.pendingRequests.load(relaxed) | ((halting) ? cpu.halted.load(relaxed) | cpu.eiDelay : 0u)) \
        [[unlikely]] goto general;                                                                     \
    if (Marked && marks[s.PC]) [[unlikely]] goto marked;                                               \
    op = ops::fetchOpcode(s);                                                                          \
    VEXO_DISPATCH;

#if defined(VEXO_CPU_SWITCH_DISPATCH)
#define VEXO_DISPATCH goto dispatch
#define VEXO_CASE(n) case n: t = ops::mainOp<n>(s); ops::latchQ<ops::mainFlagEffect(n)>(s); break;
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
#define VEXO_T(n)                                       \
    op##n:                                              \
        t = ops::mainOp<n>(s);                          \
        ops::latchQ<ops::mainFlagEffect(n)>(s);         \
        VEXO_TAIL(mayHaltOrDelay(n))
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
    s.budget = budgetLeft;
    int32_t t = 0;
    uint8_t op;
general:
    // A budget end asked for (a hold): the slice ends here, before the next
    // instruction, and the rest of the budget is dropped.
    if (cpu.pendingRequests.load(relaxed) & requestBudgetEndBit) {
        t = 0;
        goto spent;
    }
    // A step with requests or the halted state, served as step() serves them.
    if (cpu.pendingRequests.load(relaxed)) {
        const int32_t accepted = s.callOut([&cpu] { return acceptRequests(cpu); });
        addToTotal(s, accepted);
        // The budget counts the acceptance and the step after it together.
        s.budget -= accepted;
        // The flat block this loop addresses is gone: the instruction runs in
        // the next slice, on the bus as it is now.
        if (Flat && s.leave) {
            t = 0;
            goto left;
        }
    }
    if (cpu.halted.load(relaxed)) {
        // A halted cycle: a fetch R counts, then a NOP.
        countRefresh(s);
        s.Q = 0;
        t = 4;
        goto tail;
    }
    if (Marked && marks[s.PC]) {
        t = 0;
        if (s.budget <= 0) goto spent;
        goto marked;
    }
    // The instruction after EI runs: the delay ends.
    cpu.eiDelay = 0;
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
    VEXO_TAIL(true)
spent:
    // The budget test also ends the slice when the bus changed form: then
    // the budget set aside decides (after the t T-states of the last step).
    if (s.leave && s.realBudget() > t) goto left;
    budgetLeft = 0;
    s.store();
    return 1;
left:
    budgetLeft = s.realBudget() - t;
    s.store();
    return 0;
marked:
    budgetLeft = s.budget;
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
