/*
 * Holds the parts of the processor outside the run loop: page and port setup, the bus path for
 * handler pages, single steps and the requests made by other threads. setMemoryPage rederives the
 * direct pointers and the shared block that readByte, writeByte and the run loop rely on, so pages
 * must change through it. Requests only set bits or flags under requestMutex; step() and the run
 * loop act on them later, between instructions.
 */
#include "cpu/processor.h"

#include "cpu/operands.h"

namespace vexo {

namespace {

void refreshFastPath(Z80State& cpu, int page) {
    MemoryPage& p = cpu.pages[page];
    cpu.fastRead[page] = p.readHandler ? nullptr : p.memory;
    cpu.fastWrite[page] = p.writeHandler ? nullptr : p.memory;
    // The block most plain pages share, and the pages that are not its own.
    const auto at = [](const uint8_t* m) { return reinterpret_cast<uintptr_t>(m); };
    uintptr_t block = 0;
    int most = 0;
    for (int p = 0; p < 16; ++p) {
        if (!cpu.fastRead[p]) continue;
        // Where page 0 would lie if page p belonged to a contiguous block: page 3 at base + 12288
        // gives base. Pages of one block therefore yield the same candidate.
        const uintptr_t candidate = at(cpu.fastRead[p]) - static_cast<uintptr_t>(p) * 4096;
        int count = 0;
        for (int q = 0; q < 16; ++q) count += cpu.fastRead[q] && at(cpu.fastRead[q]) == candidate + q * 4096u;
        // On a tie the block of the lowest page wins. With no plain page at all, block stays 0 and
        // every bit below is set.
        if (count > most) {
            block = candidate;
            most = count;
        }
    }
    // Reads and writes are judged apart: if only page 2 has a write handler in an otherwise
    // contiguous block, just bit 18 is set. That alone rules out flatMemory.
    uint32_t elsewhere = 0;
    for (int q = 0; q < 16; ++q) {
        if (!cpu.fastRead[q] || at(cpu.fastRead[q]) != block + q * 4096u) elsewhere |= 1u << q;
        if (!cpu.fastWrite[q] || at(cpu.fastWrite[q]) != block + q * 4096u) elsewhere |= 1u << (16 + q);
    }
    cpu.pageBlock = block;
    cpu.pagesElsewhere = elsewhere;
    cpu.flatMemory = elsewhere == 0 ? cpu.fastRead[0] : nullptr;
}

}  // namespace

void setMemoryPage(Z80State& cpu, int page, uint8_t* memory, PageReadHandler read, PageWriteHandler write) {
    page &= 0x0F;
    cpu.pages[page] = MemoryPage{memory, read, write};
    refreshFastPath(cpu, page);
}

void setPortHandlers(Z80State& cpu, int port, PortInHandler in, PortOutHandler out) {
    cpu.ports[port & 0xFF] = PortEntry{in, out};
}

uint8_t readByteSlow(Z80State& cpu, uint16_t address) {
    const MemoryPage& p = cpu.pages[address >> 12];
    if (p.readHandler) return p.readHandler(cpu.busContext, address);
    if (p.memory) return p.memory[address & 0x0FFF];
    return 0xFF;
}

void writeByteSlow(Z80State& cpu, uint16_t address, uint8_t value) {
    const MemoryPage& p = cpu.pages[address >> 12];
    if (p.writeHandler)
        p.writeHandler(cpu.busContext, address, value);
    else if (p.memory)
        p.memory[address & 0x0FFF] = value;
}

int32_t executeIndexedBitOp(Z80State& cpu, OpcodeTable table) {
    const uint8_t op = readByte(cpu, (cpu.PC + 1) & 0xFFFF);
    // d and op are read as data: R counts only the two prefix fetches.
    const int32_t t = dispatchTable(table)[op](cpu);
    // The routine takes d at PC and steps over it, so op is skipped only afterwards. With d at
    // 0x8002, op is read from 0x8003 and PC ends at 0x8004.
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    return t;
}

int32_t executeInstruction(Z80State& cpu) {
    // Cleared before the instruction runs, so that an EI executed now can set it again for the
    // next boundary.
    cpu.eiDelay = 0;
    if (cpu.halted.load(std::memory_order_relaxed)) {
        // A halted cycle: the chip fetches and refreshes but runs a NOP.
        countRefresh(cpu);
        cpu.Q = 0;
        return 4;
    }
    return mainTable[ops::fetchOpcode(cpu)](cpu);
}

int32_t step(Z80State& cpu) {
    int32_t accepted = 0;
    if (cpu.pendingRequests.load(std::memory_order_relaxed)) {
        accepted = acceptRequests(cpu);
        addToTotal(cpu, accepted);
    }
    const int32_t t = executeInstruction(cpu);
    addToTotal(cpu, t);
    return accepted + t;
}

void initProcessor(Z80State& cpu, int clockKhz) {
    // Going through setMemoryPage also resets the derived pointers, so reads give 255 and writes
    // are dropped until pages are installed.
    for (int i = 0; i < 16; ++i) setMemoryPage(cpu, i, nullptr, nullptr, nullptr);
    for (int i = 0; i < 256; ++i) setPortHandlers(cpu, i, nullptr, nullptr);
    cpu.A = cpu.B = cpu.C = cpu.D = cpu.E = cpu.F = cpu.H = cpu.L = 0;
    cpu.altA = cpu.altB = cpu.altC = cpu.altD = cpu.altE = cpu.altF = cpu.altH = cpu.altL = 0;
    cpu.IX = cpu.IY = cpu.SP = 0;
    cpu.WZ = 0;
    cpu.Q = cpu.eiDelay = 0;
    cpu.totalTStates.store(0);
    cpu.tStateBudget = 0;
    setClock(cpu, clockKhz);
    cpu.dataBusByte.store(0);
    cpu.waitingForTick.store(0);
}

// One tick is 10 ms, so 3500 kHz gives 35000 T-states per budget.
void setClock(Z80State& cpu, int kHz) { cpu.tStatesPerTick.store(kHz * 10, std::memory_order_relaxed); }

uint64_t getTotalTStates(const Z80State& cpu) { return cpu.totalTStates.load(std::memory_order_relaxed); }

void requestReset(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.requestMutex);
    cpu.pendingRequests.fetch_or(requestResetBit);
    cpu.dataBusByte.store(0);
    cpu.halted.store(0);
}

void requestInterrupt(Z80State& cpu, uint8_t dataBus) {
    std::lock_guard<std::mutex> lock(cpu.requestMutex);
    // Requests do not queue: a second one before acceptance leaves the same bit set and replaces
    // the data byte.
    cpu.pendingRequests.fetch_or(requestInterruptBit);
    cpu.dataBusByte.store(dataBus);
}

void requestStop(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.requestMutex);
    cpu.stopRequest.store(1);
}

void requestBudgetEnd(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.requestMutex);
    cpu.pendingRequests.fetch_or(requestBudgetEndBit);
}

void clearBudgetEnd(Z80State& cpu) {
    std::lock_guard<std::mutex> lock(cpu.requestMutex);
    // Other pending requests keep their bits. Until this bit is cleared, a slice ends before its
    // first instruction and drops its budget.
    cpu.pendingRequests.fetch_and(~requestBudgetEndBit);
}

}  // namespace vexo
