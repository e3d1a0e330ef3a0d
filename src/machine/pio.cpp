/*
 * Answers key reads on port EA and turns control bytes on port EB into a key interrupt. The
 * pending flags carry the protocol from one byte to the next, and the row comes from latchE8,
 * which the port E8 writers set.
 */
#include "machine/pio.h"

#include <cstdio>

#include "cpu/processor.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"

namespace vexo {

uint8_t readKeyboardPort(MachineContext& m, uint8_t) {
    const IoLatches& l = *m.ioLatches;
    if (l.scanAllRows.load()) {
        uint8_t all = 0xFF;
        // Keys read 0 when down, so AND shows a key pressed in any row.
        for (int row = 0; row < machineKeyRows; ++row) all &= keyRow(m, row);
        return all;
    }
    const int row = l.latchE8 & 0x0F;
    if (row >= machineKeyRows) return 0xFF;
    return keyRow(m, row);
}

void writeKeyboardPort(MachineContext&, uint8_t, uint8_t) { std::fputs("Warning: port EA is for input\n", stderr); }

void writePioControlB(MachineContext& m, uint8_t, uint8_t value) {
    // An odd byte is no vector and leaves the flag pending.
    if (m.pioVectorPending.load() && !(value & 0x01)) {
        m.pioVector = value;
        m.pioVectorPending.store(0);
    }
    if ((value & 0x0F) == 0x03) m.pioVectorPending.store(1);
    if (m.pioMaskPending.load()) {
        // A mask of FE becomes monitor bits 01. The watched row is the one latched at this moment.
        m.pioMonitorBits = static_cast<uint8_t>(~value);
        m.pioMaskPending.store(0);
        setKeyWatch(m, m.ioLatches->latchE8 & 0x0F, pioKeyInterrupt);
    }
    // Interrupt control word with enable and mask-follows set.
    if ((value & 0x9F) == 0x97) m.pioMaskPending.store(1);
    if (value == 0xCF) {
        clearPioControl(m);
        setKeyWatch(m, noWatchedRow, nullptr);
    }
}

void pioKeyInterrupt(MachineContext& m, uint8_t keyBits) {
    if (keyBits == m.pioMonitorBits) requestInterrupt(m.cpu, m.pioVector);
}

void clearPioControl(MachineContext& m) {
    m.pioVector = 0;
    m.pioMonitorBits = 0;
    m.pioVectorPending.store(0);
    m.pioMaskPending.store(0);
}

}  // namespace vexo
