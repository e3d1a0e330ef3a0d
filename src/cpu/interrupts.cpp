// Reset, NMI and maskable-interrupt acceptance, served before an instruction.
//
// Every acceptance but reset is an M1 cycle of its own: R counts it, and it
// ends a halt (the PC pushed is the address after HALT). Counts: NMI 11
// T-states; mode 0 runs the byte on the data bus as an instruction with 2
// wait states added to its fetch (RST p: 13); mode 1 13; mode 2 19 (the
// acknowledge with its 2 wait states, the push, and the vector's two reads).
#include "cpu/operands.h"

namespace vexo {

namespace {

void pushPc(Z80State& cpu) {
    cpu.SP = static_cast<uint16_t>(cpu.SP - 2);
    writeWord(cpu, cpu.SP, cpu.PC);
}

// What a request of `pending` would be accepted now: reset, NMI, or a
// maskable interrupt while iff1 is set and the EI delay does not hold.
uint32_t acceptable(const Z80State& cpu, uint32_t pending) {
    uint32_t bits = pending & (requestResetBit | requestNmiBit);
    if (cpu.iff1 && !cpu.eiDelay) bits |= pending & requestInterruptBit;
    return bits;
}

}  // namespace

int32_t acceptRequests(Z80State& cpu) {
    // Only this thread clears the bits; a request that waits costs no lock.
    if (!acceptable(cpu, cpu.pendingRequests.load(std::memory_order_relaxed))) return 0;
    uint32_t accepted;
    uint8_t dataBus;
    {
        std::lock_guard<std::mutex> lock(cpu.requestMutex);
        const uint32_t pending = cpu.pendingRequests.load();
        dataBus = static_cast<uint8_t>(cpu.dataBusByte.load());
        const uint32_t bits = acceptable(cpu, pending);
        // Reset drops every request; an NMI leaves a maskable request
        // waiting (the NMI acknowledges nothing on the bus).
        if (bits & requestResetBit)
            accepted = requestResetBit;
        else if (bits & requestNmiBit)
            accepted = requestNmiBit;
        else
            accepted = requestInterruptBit;
        const uint32_t cleared =
            accepted == requestResetBit ? (requestResetBit | requestNmiBit | requestInterruptBit) : accepted;
        cpu.pendingRequests.store(pending & ~cleared);
        cpu.halted.store(0);
    }
    if (accepted == requestResetBit) {
        cpu.PC = 0;
        cpu.R = 0;
        cpu.I = 0;
        cpu.iff1 = cpu.iff2 = 0;
        cpu.interruptMode = 0;
        cpu.eiDelay = 0;
        cpu.Q = 0;
        return 0;
    }
    countRefresh(cpu);
    cpu.Q = 0;
    if (accepted == requestNmiBit) {
        cpu.iff2 = cpu.iff1;
        cpu.iff1 = 0;
        pushPc(cpu);
        cpu.PC = cpu.WZ = 0x0066;
        return 11;
    }
    cpu.iff1 = cpu.iff2 = 0;
    switch (cpu.interruptMode) {
        case 2:
            pushPc(cpu);
            cpu.PC = cpu.WZ = readWord(cpu, static_cast<uint16_t>(cpu.I * 256 + dataBus));
            return 19;
        case 1:
            pushPc(cpu);
            cpu.PC = cpu.WZ = 0x0038;
            return 13;
        default:
            // Mode 0: the byte on the data bus runs as an instruction at the current PC.
            return mainTable[dataBus](cpu) + 2;
    }
}

}  // namespace vexo
