#include "cpu/processor.h"

#include "cpu/flags.h"

namespace vexo {

Z80State cpu;
uint8_t* flatMemory = nullptr;
std::mutex processorMutex;
std::counting_semaphore<2147483647> pacingSemaphore{0};
std::atomic<DebugRunHook> debugRunHook{nullptr};

namespace {

void refreshFastPath(int page) {
    MemoryPage& p = cpu.pages[page];
    cpu.fastRead[page] = p.readHandler ? nullptr : p.memory;
    cpu.fastWrite[page] = p.writeHandler ? nullptr : p.memory;
    uint8_t* const base = cpu.fastRead[0];
    for (int i = 0; i < 16; ++i) {
        if (!base || cpu.fastRead[i] != base + i * 4096 || cpu.fastWrite[i] != cpu.fastRead[i]) {
            flatMemory = nullptr;
            return;
        }
    }
    flatMemory = base;
}

}  // namespace

void setMemoryPage(int page, uint8_t* memory, PageReadHandler read, PageWriteHandler write) {
    page &= 0x0F;
    cpu.pages[page] = MemoryPage{memory, read, write};
    refreshFastPath(page);
}

void setPortHandlers(int port, PortInHandler in, PortOutHandler out) { cpu.ports[port & 0xFF] = PortEntry{in, out}; }

uint8_t readByteSlow(uint16_t address) {
    const MemoryPage& p = cpu.pages[address >> 12];
    if (p.readHandler) return p.readHandler(cpu.busContext, address);
    if (p.memory) return p.memory[address & 0x0FFF];
    return 0xFF;
}

void writeByteSlow(uint16_t address, uint8_t value) {
    const MemoryPage& p = cpu.pages[address >> 12];
    if (p.writeHandler)
        p.writeHandler(cpu.busContext, address, value);
    else if (p.memory)
        p.memory[address & 0x0FFF] = value;
}

int32_t executeIndexedBitOp(int table) {
    const uint8_t op = readByte((cpu.PC + 1) & 0xFFFF);
    const int32_t t = cpu.tables[table][op]();
    cpu.R = (cpu.R + 1) & 0x7F;
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    return t;
}

void initProcessor(int clockKhz) {
    for (int i = 0; i < 16; ++i) setMemoryPage(i, nullptr, nullptr, nullptr);
    for (int i = 0; i < 256; ++i) setPortHandlers(i, nullptr, nullptr);
    cpu.A = cpu.B = cpu.C = cpu.D = cpu.E = cpu.F = cpu.H = cpu.L = 0;
    cpu.altA = cpu.altB = cpu.altC = cpu.altD = cpu.altE = cpu.altF = cpu.altH = cpu.altL = 0;
    cpu.IX = cpu.IY = cpu.SP = 0;
    cpu.totalTStates.store(0);
    cpu.tStateBudget = 0;
    setClock(clockKhz);
    cpu.dataBusByte.store(0);
    buildFlagTables();
    cpu.tables[0] = mainTable.data();
    cpu.tables[1] = cbTable.data();
    cpu.tables[2] = edTable.data();
    cpu.tables[3] = ddTable.data();
    cpu.tables[4] = fdTable.data();
    cpu.tables[5] = ddcbTable.data();
    cpu.tables[6] = fdcbTable.data();
    cpu.waitingForTick.store(0);
    // The semaphore is process-wide; drain anything a previous machine left.
    while (pacingSemaphore.try_acquire()) {
    }
}

void setClock(int kHz) { cpu.tStatesPerTick.store(kHz * 10, std::memory_order_relaxed); }

uint64_t getTotalTStates() { return cpu.totalTStates.load(std::memory_order_relaxed); }

void requestReset() {
    std::lock_guard<std::mutex> lock(processorMutex);
    cpu.pendingRequests.fetch_or(requestResetBit);
    cpu.dataBusByte.store(0);
    cpu.halted.store(0);
}

void requestInterrupt(uint8_t dataBus) {
    std::lock_guard<std::mutex> lock(processorMutex);
    cpu.pendingRequests.fetch_or(requestInterruptBit);
    cpu.dataBusByte.store(dataBus);
    cpu.halted.store(0);
}

void requestStop() {
    std::lock_guard<std::mutex> lock(processorMutex);
    cpu.stopRequest.store(1);
}

void pacingTick() {
    std::lock_guard<std::mutex> lock(processorMutex);
    if (cpu.waitingForTick.load() == 1) {
        cpu.waitingForTick.store(0);
        pacingSemaphore.release();
    }
}

bool processorParked() {
    std::lock_guard<std::mutex> lock(processorMutex);
    return cpu.inRun.load() == 0 || cpu.waitingForTick.load() == 1;
}

namespace {
struct RunMark {
    RunMark() { cpu.inRun.store(1); }
    ~RunMark() {
        std::lock_guard<std::mutex> lock(processorMutex);
        cpu.inRun.store(0);
    }
};
}  // namespace

void runUntilStopped() {
    RunMark mark;
    requestReset();
    {
        std::lock_guard<std::mutex> lock(processorMutex);
        cpu.stopRequest.store(0);
    }
    for (;;) {
        const int32_t perTick = cpu.tStatesPerTick.load(std::memory_order_relaxed);
        if (perTick == 0) {
            cpu.tStateBudget += 40000;
        } else {
            {
                std::lock_guard<std::mutex> lock(processorMutex);
                cpu.waitingForTick.store(1);
            }
            pacingSemaphore.acquire();
            // The clock may have changed while waiting; the new value counts from this refill.
            cpu.tStateBudget += cpu.tStatesPerTick.load(std::memory_order_relaxed);
        }
        if (runBudget() == 0) return;
    }
}

uint64_t measureHostSpeed(void (*sleepMs)(int)) {
    for (;;) {
        requestReset();
        setClock(100000);
        pacingTick();
        sleepMs(10);
        const uint64_t count = getTotalTStates();
        requestStop();
        setClock(4000);
        if (count != 0) return count;
        sleepMs(100);
    }
}

}  // namespace vexo
