// The Z80: a processor record (Z80State) with its 16-page memory bus, its
// 256-port I/O bus, the seven dispatch tables and the execution loop.
//
// A processor is an instance: every function takes the Z80State it works on,
// and instruction routines take it as their one argument and return their
// T-states. Devices join by installing pages (setMemoryPage) and port
// handlers (setPortHandlers); every handler gets the record's busContext (the
// machine that owns the processor) as its first argument. Other threads talk
// to a processor only through requestReset / requestInterrupt / requestStop /
// setClock / getTotalTStates; the host paces its runs (runBudget).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The bus and fetch helpers sit on every instruction's path: always inline them.
#if defined(__GNUC__)
#define VEXO_HOT_INLINE inline __attribute__((always_inline))
#else
#define VEXO_HOT_INLINE inline
#endif

namespace vexo {

struct Z80State;

using PageReadHandler = uint8_t (*)(void* context, uint16_t address);
using PageWriteHandler = void (*)(void* context, uint16_t address, uint8_t value);
using PortInHandler = uint8_t (*)(void* context, uint8_t port);
using PortOutHandler = void (*)(void* context, uint8_t port, uint8_t value);
using InstructionRoutine = int32_t (*)(Z80State&);
using DispatchTable = std::array<InstructionRoutine, 256>;

struct MemoryPage {
    uint8_t* memory = nullptr;              // 4096-byte host block, or none
    PageReadHandler readHandler = nullptr;  // takes precedence over memory
    PageWriteHandler writeHandler = nullptr;
};

struct PortEntry {
    PortInHandler inHandler = nullptr;
    PortOutHandler outHandler = nullptr;
};

// The dispatch tables: unprefixed opcodes and the opcodes after each prefix
// (DD CB d and FD CB d for the last two).
enum class OpcodeTable : uint8_t { main, cb, ed, dd, fd, ddcb, fdcb };

// pendingRequests bits.
constexpr uint32_t requestResetBit = 1;
constexpr uint32_t requestNmiBit = 2;
constexpr uint32_t requestInterruptBit = 4;
// Ends the running budget at the next instruction boundary (a hold that
// should not wait for the budget's end); its pacing clears it at the park.
constexpr uint32_t requestBudgetEndBit = 8;

// Flag bits of F.
constexpr uint8_t flagS = 0x80, flagZ = 0x40, flagY = 0x20, flagH = 0x10;
constexpr uint8_t flagX = 0x08, flagP = 0x04, flagN = 0x02, flagC = 0x01;

// The processor record. The fields from pages to stopRequest are the ones the
// snapshot's processor image stores (field by field, in this meaning); the
// members after them are the running process's own.
struct Z80State {
    MemoryPage pages[16];
    PortEntry ports[256];
    uint8_t A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, H = 0, L = 0;
    uint8_t altA = 0, altB = 0, altC = 0, altD = 0, altE = 0, altF = 0, altH = 0, altL = 0;
    uint16_t IX = 0, IY = 0, SP = 0, PC = 0;
    uint8_t R = 0, I = 0, iff1 = 0, iff2 = 0, interruptMode = 0;
    // The chip's hidden state: WZ (MEMPTR), the internal address register
    // whose high byte BIT n,(HL) shows in flags 5 and 3; Q, the flags the
    // last instruction wrote (0 when it wrote none), which SCF and CCF mix
    // into flags 5 and 3; eiDelay, 1 at the boundary after EI or after an
    // index prefix that the next one replaces, where a maskable interrupt
    // is not accepted.
    uint16_t WZ = 0;
    uint8_t Q = 0, eiDelay = 0;
    std::atomic<uint64_t> totalTStates{0};  // written by the processor thread only
    int64_t tStateBudget = 0;
    std::atomic<int32_t> tStatesPerTick{0};  // clock in kHz x 10; 0 = free running
    std::atomic<uint32_t> halted{0};
    std::atomic<uint32_t> waitingForTick{0};  // 1 while a paced run waits for its next budget (the host's)
    std::atomic<uint32_t> pendingRequests{0};
    std::atomic<uint32_t> dataBusByte{0};
    std::atomic<uint32_t> stopRequest{0};

    // Orders the requests (pendingRequests with dataBusByte and halted, and
    // stopRequest) between the threads that make them and the processor.
    std::mutex requestMutex;
    // Passed to every page and port handler: the owner of this processor.
    void* busContext = nullptr;

    // Derived from pages by setMemoryPage: the host block for a plain RAM
    // page (memory and no handler), so the common path costs one load and
    // one test; and the host block of all 64 KB while the 16 pages are one
    // contiguous block with no handlers, else none.
    uint8_t* fastRead[16] = {};
    uint8_t* fastWrite[16] = {};
    uint8_t* flatMemory = nullptr;
    // For the run loop's paged form: the address of the block that most
    // plain pages share (page p at pageBlock + p * 4096), and one bit per
    // page that is not that block's own, for reads (bits 0-15) and writes
    // (bits 16-31): a handler, no memory, or memory elsewhere.
    uintptr_t pageBlock = 0;
    uint32_t pagesElsewhere = 0xFFFFFFFF;
};

// ---- registration ----
// Replaces all three fields of page (low 4 bits used).
void setMemoryPage(Z80State& cpu, int page, uint8_t* memory, PageReadHandler read, PageWriteHandler write);
// Replaces both handlers of port (low 8 bits used).
void setPortHandlers(Z80State& cpu, int port, PortInHandler in, PortOutHandler out);

// ---- bus ----
uint8_t readByteSlow(Z80State& cpu, uint16_t address);
void writeByteSlow(Z80State& cpu, uint16_t address, uint8_t value);

// Reads through the page's handler, else its memory block, else 255.
VEXO_HOT_INLINE uint8_t readByte(Z80State& cpu, uint32_t address) {
    const uint16_t a = static_cast<uint16_t>(address);
    if (const uint8_t* m = cpu.fastRead[a >> 12]) return m[a & 0x0FFF];
    return readByteSlow(cpu, a);
}
// Writes through the page's handler, else its memory block, else drops it. Returns the byte.
VEXO_HOT_INLINE uint8_t writeByte(Z80State& cpu, uint32_t address, uint8_t value) {
    const uint16_t a = static_cast<uint16_t>(address);
    if (uint8_t* m = cpu.fastWrite[a >> 12])
        m[a & 0x0FFF] = value;
    else
        writeByteSlow(cpu, a, value);
    return value;
}
// Low byte at address, high byte at address + 1 (mod 65536), each through its own page.
VEXO_HOT_INLINE uint16_t readWord(Z80State& cpu, uint32_t address) {
    const uint8_t lo = readByte(cpu, address & 0xFFFF);
    return static_cast<uint16_t>(lo | (readByte(cpu, (address + 1) & 0xFFFF) << 8));
}
// Low byte first, then the high byte. Returns the value.
VEXO_HOT_INLINE uint16_t writeWord(Z80State& cpu, uint32_t address, uint16_t value) {
    writeByte(cpu, address & 0xFFFF, static_cast<uint8_t>(value));
    writeByte(cpu, (address + 1) & 0xFFFF, static_cast<uint8_t>(value >> 8));
    return value;
}
// Only the low 8 bits of port reach the handler; no handler reads 255.
VEXO_HOT_INLINE uint8_t portIn(Z80State& cpu, uint32_t port) {
    const uint8_t p = static_cast<uint8_t>(port);
    if (PortInHandler h = cpu.ports[p].inHandler) return h(cpu.busContext, p);
    return 0xFF;
}
VEXO_HOT_INLINE void portOut(Z80State& cpu, uint32_t port, uint8_t value) {
    const uint8_t p = static_cast<uint8_t>(port);
    if (PortOutHandler h = cpu.ports[p].outHandler) h(cpu.busContext, p, value);
}

// ---- dispatch ----
// The tables, for tests, the debugger and interrupt mode 0.
extern const DispatchTable mainTable, cbTable, edTable, ddTable, fdTable, ddcbTable, fdcbTable;
inline constexpr const DispatchTable* opcodeTables[] = {&mainTable, &cbTable,   &edTable,  &ddTable,
                                                        &fdTable,   &ddcbTable, &fdcbTable};
VEXO_HOT_INLINE const DispatchTable& dispatchTable(OpcodeTable table) {
    return *opcodeTables[static_cast<unsigned>(table)];
}

// DD CB d op / FD CB d op (table ddcb or fdcb): PC at d on entry, past op on return.
int32_t executeIndexedBitOp(Z80State& cpu, OpcodeTable table);

// Serves pending reset / NMI / maskable interrupt at an instruction
// boundary; returns T-states. A maskable request waits (costing nothing)
// while iff1 is clear or the EI delay holds.
int32_t acceptRequests(Z80State& cpu);

// Runs the instruction at PC on the record, or one halted cycle (4 T-states,
// R counting its refresh, no fetch); ends the EI delay. Returns T-states.
int32_t executeInstruction(Z80State& cpu);

// One step: serves pending requests, then runs one instruction, or one
// 4-T-state cycle while halted (executeInstruction). Both add to totalTStates, the requests' share
// before the instruction runs (its devices read the count); the count is read
// again after each, so what a port handler adds to it meanwhile (a test's
// clock port) stays. Returns the T-states of both. The run loop keeps the same
// rules; every driver of single instructions (tests, tools, the debugger)
// steps here.
int32_t step(Z80State& cpu);

// ---- control ----
// Clears the buses and the registers, sets the clock. Leaves busContext.
void initProcessor(Z80State& cpu, int clockKhz);
void setClock(Z80State& cpu, int kHz);
uint64_t getTotalTStates(const Z80State& cpu);
void requestReset(Z80State& cpu);
void requestInterrupt(Z80State& cpu, uint8_t dataBus);
void requestStop(Z80State& cpu);
// Sets / clears requestBudgetEndBit.
void requestBudgetEnd(Z80State& cpu);
void clearBudgetEnd(Z80State& cpu);

// ---- the execution loop ----
// Runs the record's budget (tStateBudget). 0 = stop requested, 1 = budget spent.
int runBudget(Z80State& cpu);
// The fast slices for the debugger: runs budget (processor thread) but stops
// before an instruction whose address has a nonzero byte in marks (64 KB).
// Returns 2 there (PC at it, budget left in budget), 1 when the budget is spent.
int runMarked(Z80State& cpu, int64_t& budget, const uint8_t* marks);

}  // namespace vexo
