// Reset, NMI and maskable-interrupt acceptance, served before an instruction.
#include "cpu/operands.h"

namespace vexo {

namespace {

void pushPc(Z80State& cpu) {
    cpu.SP = static_cast<uint16_t>(cpu.SP - 2);
    writeWord(cpu, cpu.SP, cpu.PC);
}

}  // namespace

int32_t acceptRequests(Z80State& cpu) {
    uint32_t pending;
    uint8_t dataBus;
    {
        std::lock_guard<std::mutex> lock(cpu.requestMutex);
        pending = cpu.pendingRequests.load();
        dataBus = static_cast<uint8_t>(cpu.dataBusByte.load());
        if (pending & requestResetBit) {
            cpu.pendingRequests.store(0);
        } else if (pending & requestNmiBit) {
            cpu.pendingRequests.store(0);
        } else if ((pending & requestInterruptBit) && cpu.iff1) {
            cpu.pendingRequests.store(0);
        } else {
            return 0;  // a maskable request waits for EI
        }
    }
    if (pending & requestResetBit) {
        cpu.PC = 0;
        cpu.R = 0;
        cpu.I = 0;
        cpu.iff1 = cpu.iff2 = 0;
        cpu.interruptMode = 0;
        cpu.halted.store(0);
        return 0;
    }
    if (pending & requestNmiBit) {
        cpu.iff2 = cpu.iff1;
        cpu.iff1 = 0;
        pushPc(cpu);
        cpu.PC = 0x0066;
        return 11;
    }
    int32_t t;
    switch (cpu.interruptMode) {
        case 2:
            pushPc(cpu);
            cpu.PC = readWord(cpu, static_cast<uint16_t>(cpu.I * 256 + dataBus));
            t = 13;
            break;
        case 1:
            pushPc(cpu);
            cpu.PC = 0x0038;
            t = 13;
            break;
        default:
            // Mode 0: the byte on the data bus runs as an instruction at the current PC.
            t = mainTable[dataBus](cpu);
            ops::countFetch(cpu);
            break;
    }
    cpu.iff1 = cpu.iff2 = 0;
    return t;
}

}  // namespace vexo
