#include "machine/pio.h"

#include <cstdio>

#include "cpu/default_processor.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"

namespace vexo {

std::atomic<uint8_t> pioVectorPending{0};
std::atomic<uint8_t> pioMaskPending{0};

uint8_t readKeyboardPort(void*, uint8_t) {
    const IoLatches& l = *machine().ioLatches;
    if (l.scanAllRows.load()) {
        uint8_t all = 0xFF;
        for (int row = 0; row < machineKeyRows; ++row) all &= keyRow(row);
        return all;
    }
    const int row = l.latchE8 & 0x0F;
    if (row >= machineKeyRows) return 0xFF;
    return keyRow(row);
}

void writeKeyboardPort(void*, uint8_t, uint8_t) { std::fputs("Warning: port EA is for input\n", stderr); }

void writePioControlB(void*, uint8_t, uint8_t value) {
    MachineContext& m = machine();
    if (pioVectorPending.load() && !(value & 0x01)) {
        m.pioVector = value;
        pioVectorPending.store(0);
    }
    if ((value & 0x0F) == 0x03) pioVectorPending.store(1);
    if (pioMaskPending.load()) {
        m.pioMonitorBits = static_cast<uint8_t>(~value);
        pioMaskPending.store(0);
        setKeyWatch(m.ioLatches->latchE8 & 0x0F, pioKeyInterrupt);
    }
    // Interrupt control word with enable and mask-follows set.
    if ((value & 0x9F) == 0x97) pioMaskPending.store(1);
    if (value == 0xCF) {
        clearPioControl();
        setKeyWatch(noWatchedRow, nullptr);
    }
}

void pioKeyInterrupt(uint8_t keyBits) {
    const MachineContext& m = machine();
    if (keyBits == m.pioMonitorBits) requestInterrupt(cpu, m.pioVector);
}

void clearPioControl() {
    MachineContext& m = machine();
    m.pioVector = 0;
    m.pioMonitorBits = 0;
    pioVectorPending.store(0);
    pioMaskPending.store(0);
}

}  // namespace vexo
