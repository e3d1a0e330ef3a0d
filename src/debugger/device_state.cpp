/*
 * Formats the current port latches, PIO interrupt state and timer counters into one fixed block of
 * text. The atomic values are loaded one after another, so a running machine may change between
 * two of them.
 */
#include "debugger/device_state.h"

#include <cstdio>

#include "machine/interval_timer.h"
#include "machine/machine_context.h"
#include "machine/pio.h"

namespace vexo {

std::string deviceStateText(MachineContext& m) {
    if (!m.ioLatches) return {};
    const IoLatches& l = *m.ioLatches;
    // Loaded once, so that the byte shown for C and the speaker bit taken from it agree: $04 gives
    // speaker 1.
    const unsigned c = l.latchE2.load();
    char text[600];
    std::snprintf(text, sizeof text,
                  "8255  A(E0)=%02X B(E1)=%02X C(E2)=%02X  speaker (C bit 2)=%u\n"
                  "PIO   A(E8)=%02X vector=%02X vector pending=%02X mask pending=%02X\n"
                  "8253  reload 0=%d 1=%d 2=%d  counter 0=%04X 1=%04X 2=%04X\n"
                  "ports F4=%02X F5=%02X F6=%02X F7=%02X\n",
                  l.latchE0.load(), l.latchE1.load(), c, (c >> 2) & 1u, l.latchE8.load(), m.pioVector.load(),
                  m.pioVectorPending.load(), m.pioMaskPending.load(), m.intervalTimer.reload0, m.intervalTimer.reload1,
                  m.intervalTimer.reload2, m.intervalTimer.value0, m.intervalTimer.value1, m.intervalTimer.value2,
                  l.latchF4.load(), l.latchF5.load(), l.latchF6.load(), l.latchF7.load());
    return text;
}

}  // namespace vexo
