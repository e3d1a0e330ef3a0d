// The one emulated Z80: its register file, the 16-page memory bus, the
// 256-port I/O bus, the seven dispatch tables and the execution loop.
//
// State is process-wide (`cpu`); instruction routines take no arguments and
// return their T-states. Devices join by installing pages (setMemoryPage) and
// port handlers (setPortHandlers). Other threads talk to the processor only
// through requestReset / requestInterrupt / requestStop / pacingTick /
// setClock / getTotalTStates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>

// The bus and fetch helpers sit on every instruction's path: always inline them.
#if defined(__GNUC__)
#define VEXO_HOT_INLINE inline __attribute__((always_inline))
#else
#define VEXO_HOT_INLINE inline
#endif

namespace vexo {

// Bus handlers receive the processor's busContext (the machine that owns it).
using PageReadHandler = uint8_t (*)(void* context, uint16_t address);
using PageWriteHandler = void (*)(void* context, uint16_t address, uint8_t value);
using PortInHandler = uint8_t (*)(void* context, uint8_t port);
using PortOutHandler = void (*)(void* context, uint8_t port, uint8_t value);
using InstructionRoutine = int32_t (*)();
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

// pendingRequests bits.
constexpr uint32_t requestResetBit = 1;
constexpr uint32_t requestNmiBit = 2;
constexpr uint32_t requestInterruptBit = 4;

// Flag bits of F.
constexpr uint8_t flagS = 0x80, flagZ = 0x40, flagY = 0x20, flagH = 0x10;
constexpr uint8_t flagX = 0x08, flagP = 0x04, flagN = 0x02, flagC = 0x01;

// The processor record, fields in the order of ProcessorImage.
struct Z80State {
    MemoryPage pages[16];
    PortEntry ports[256];
    uint8_t A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, H = 0, L = 0;
    uint8_t altA = 0, altB = 0, altC = 0, altD = 0, altE = 0, altF = 0, altH = 0, altL = 0;
    uint16_t IX = 0, IY = 0, SP = 0, PC = 0;
    uint8_t R = 0, I = 0, iff1 = 0, iff2 = 0, interruptMode = 0;
    std::atomic<uint64_t> totalTStates{0};  // written by the processor thread only
    int64_t tStateBudget = 0;
    std::atomic<int32_t> tStatesPerTick{0};  // clock in kHz x 10; 0 = free running
    std::atomic<uint32_t> halted{0};
    std::atomic<uint32_t> waitingForTick{0};
    std::atomic<uint32_t> pendingRequests{0};
    std::atomic<uint32_t> dataBusByte{0};
    std::atomic<uint32_t> stopRequest{0};
    const InstructionRoutine* tables[7] = {};
    // 1 while runUntilStopped is running (not part of the image).
    std::atomic<uint32_t> inRun{0};

    // Derived from pages: the host block for a plain RAM page (memory and no
    // handler), so the common path costs one load and one test.
    uint8_t* fastRead[16] = {};
    uint8_t* fastWrite[16] = {};
    // Handed to every page and port handler (not part of the image).
    void* busContext = nullptr;
};

extern Z80State cpu;
// The host block of all 64 KB while the 16 pages are one contiguous block
// with no handlers (kept by setMemoryPage), else none. Processor thread only.
extern uint8_t* flatMemory;
extern std::mutex processorMutex;
extern std::counting_semaphore<2147483647> pacingSemaphore;

// ---- registration ----
// Replaces all three fields of page (low 4 bits used).
void setMemoryPage(int page, uint8_t* memory, PageReadHandler read, PageWriteHandler write);
// Replaces both handlers of port (low 8 bits used).
void setPortHandlers(int port, PortInHandler in, PortOutHandler out);

// ---- bus ----
uint8_t readByteSlow(uint16_t address);
void writeByteSlow(uint16_t address, uint8_t value);

// Reads through the page's handler, else its memory block, else 255.
VEXO_HOT_INLINE uint8_t readByte(uint32_t address) {
    const uint16_t a = static_cast<uint16_t>(address);
    if (const uint8_t* m = cpu.fastRead[a >> 12]) return m[a & 0x0FFF];
    return readByteSlow(a);
}
// Writes through the page's handler, else its memory block, else drops it. Returns the byte.
VEXO_HOT_INLINE uint8_t writeByte(uint32_t address, uint8_t value) {
    const uint16_t a = static_cast<uint16_t>(address);
    if (uint8_t* m = cpu.fastWrite[a >> 12])
        m[a & 0x0FFF] = value;
    else
        writeByteSlow(a, value);
    return value;
}
// Low byte at address, high byte at address + 1 (mod 65536), each through its own page.
VEXO_HOT_INLINE uint16_t readWord(uint32_t address) {
    const uint8_t lo = readByte(address & 0xFFFF);
    return static_cast<uint16_t>(lo | (readByte((address + 1) & 0xFFFF) << 8));
}
// Low byte first, then the high byte. Returns the value.
VEXO_HOT_INLINE uint16_t writeWord(uint32_t address, uint16_t value) {
    writeByte(address & 0xFFFF, static_cast<uint8_t>(value));
    writeByte((address + 1) & 0xFFFF, static_cast<uint8_t>(value >> 8));
    return value;
}
// Only the low 8 bits of port reach the handler; no handler reads 255.
VEXO_HOT_INLINE uint8_t portIn(uint32_t port) {
    const uint8_t p = static_cast<uint8_t>(port);
    if (PortInHandler h = cpu.ports[p].inHandler) return h(cpu.busContext, p);
    return 0xFF;
}
VEXO_HOT_INLINE void portOut(uint32_t port, uint8_t value) {
    const uint8_t p = static_cast<uint8_t>(port);
    if (PortOutHandler h = cpu.ports[p].outHandler) h(cpu.busContext, p, value);
}

// ---- dispatch ----
// Fetches the opcode at PC, runs its routine from the numbered table, counts R.
VEXO_HOT_INLINE int32_t executeNext(int table) {
    const uint8_t op = readByte(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    const int32_t t = cpu.tables[table][op]();
    cpu.R = (cpu.R + 1) & 0x7F;
    return t;
}
// DD CB d op / FD CB d op: PC at d on entry, past op on return.
int32_t executeIndexedBitOp(int table);

// The tables, for tests and for interrupt mode 0.
extern const DispatchTable mainTable, cbTable, edTable, ddTable, fdTable, ddcbTable, fdcbTable;

// Serves pending reset / NMI / maskable interrupt; returns T-states.
int32_t acceptRequests();

// One pass of the execution loop: serves pending requests, then runs one
// instruction, or one 4-T-state cycle while halted. Both add to totalTStates,
// the requests' share before the instruction runs (its devices read the
// count); the count is read again after each, so what a port handler adds
// to it meanwhile (a test's clock port) stays. Returns the T-states of both.
// The loop and every driver of single instructions (tests, tools) step here.
VEXO_HOT_INLINE int32_t step() {
    int32_t accepted = 0;
    if (cpu.pendingRequests.load(std::memory_order_relaxed)) {
        accepted = acceptRequests();
        cpu.totalTStates.store(cpu.totalTStates.load(std::memory_order_relaxed) + static_cast<uint64_t>(accepted),
                               std::memory_order_relaxed);
    }
    int32_t t;
    if (cpu.halted.load(std::memory_order_relaxed)) {
        t = 4;
    } else {
        const uint8_t op = readByte(cpu.PC);
        cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
        t = mainTable[op]();
        cpu.R = (cpu.R + 1) & 0x7F;
    }
    cpu.totalTStates.store(cpu.totalTStates.load(std::memory_order_relaxed) + static_cast<uint64_t>(t),
                           std::memory_order_relaxed);
    return accepted + t;
}

// ---- control and pacing ----
void initProcessor(int clockKhz);
void setClock(int kHz);
uint64_t getTotalTStates();
void requestReset();
void requestInterrupt(uint8_t dataBus);
void requestStop();
void pacingTick();
// Runs budgets until a stop request ends the run; the processor thread calls it for ever.
void runUntilStopped();
// Runs the current budget. 0 = stop requested, 1 = budget spent.
int runBudget();
// While set, runBudget hands each budget to this slice instead of its own
// (the debugger's, one instruction at a time); null costs one load per budget.
using DebugRunHook = void (*)(int64_t& budget);
extern std::atomic<DebugRunHook> debugRunHook;
// The fast slices for the debugger: runs budget (processor thread) but stops
// before an instruction whose address has a nonzero byte in marks (64 KB).
// Returns 2 there (PC at it, budget left in budget), 1 when the budget is spent.
int runMarked(int64_t& budget, const uint8_t* marks);
// True when no run is going on or the run sits at its wait for the next tick.
// Taking processorMutex orders the thread's last memory accesses before the caller's.
bool processorParked();
// Measures T-states the host runs in 10 ms of real time (sleepMs is the platform's sleep).
uint64_t measureHostSpeed(void (*sleepMs)(int));

}  // namespace vexo
