/*
 * Works out three chained counters from the processor's T-state total instead of stepping them.
 * Port writes build the reload values, low byte first, and a low-byte write to counter 0 also
 * moves the start time from which elapsed T-states are measured. A low-byte read recomputes all
 * three counters, and the following read of that counter returns the high byte of the stored
 * value.
 */
#include "machine/interval_timer.h"

#include "base/snapshot_visitor.h"
#include "cpu/processor.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

constexpr int32_t emptyReload = 65535;  // a reload value of 0 counts as 65535

int32_t& writeToggle(MachineContext& m, int counter) {
    switch (counter) {
        case 0:
            return m.intervalTimer.writeToggle0;
        case 1:
            return m.intervalTimer.writeToggle1;
        default:
            return m.intervalTimer.writeToggle2;
    }
}

int32_t& reload(MachineContext& m, int counter) {
    switch (counter) {
        case 0:
            return m.intervalTimer.reload0;
        case 1:
            return m.intervalTimer.reload1;
        default:
            return m.intervalTimer.reload2;
    }
}

uint16_t counterValue(MachineContext& m, int counter) {
    switch (counter) {
        case 0:
            return m.intervalTimer.value0;
        case 1:
            return m.intervalTimer.value1;
        default:
            return m.intervalTimer.value2;
    }
}

// Replaces a zero reload in the state itself, because recomputeCounters divides by the result.
int64_t nonZeroReload(MachineContext& m, int counter) {
    int32_t& n = reload(m, counter);
    if (n == 0) n = emptyReload;
    return n;
}

}  // namespace

void initIntervalTimer(MachineContext& m) {
    m.intervalTimer = IntervalTimerState{};
    m.timerStartTStates = 0;
}

// With reloads 4, 3 and 65535 and 3750 T-states elapsed there are 30 ticks: value0 = 4 - 30 % 4 =
// 2, and 7 full cycles are passed on. Then value1 = 3 - 7 % 3 = 2 with 2 cycles passed on, so
// value2 = 2. The first two counters run from their reload value down to 1 and never show 0.
void recomputeCounters(MachineContext& m) {
    const int64_t elapsed = static_cast<int64_t>(getTotalTStates(m.cpu) - m.timerStartTStates);
    const int64_t ticks = elapsed * 25 / 3125;  // one tick per 125 T-states
    const int64_t n0 = nonZeroReload(m, 0);
    m.intervalTimer.value0 = static_cast<uint16_t>(n0 - ticks % n0);
    const int64_t cycles0 = ticks / n0;
    const int64_t n1 = nonZeroReload(m, 1);
    m.intervalTimer.value1 = static_cast<uint16_t>(n1 - cycles0 % n1);
    const int64_t cycles1 = cycles0 / n1;
    const int64_t n2 = nonZeroReload(m, 2);
    m.intervalTimer.value2 = static_cast<uint16_t>(cycles1 % n2);  // counter 2 counts up
}

uint8_t readTimerCounter(MachineContext& m, uint8_t port) {
    // E4 to E6 give 0 to 2; E7 gives 3, which has no counter and reads as 0.
    const int counter = (port - 0xE4) & 3;
    if (counter > 2) return 0;
    int32_t& toggle = m.intervalTimer.readToggle[counter];
    if (toggle) {
        toggle = 0;
        return static_cast<uint8_t>(counterValue(m, counter) >> 8);
    }
    recomputeCounters(m);
    toggle = 1;
    return static_cast<uint8_t>(counterValue(m, counter));
}

void writeTimerCounter(MachineContext& m, uint8_t port, uint8_t value) {
    const int counter = (port - 0xE4) & 3;
    if (counter > 2) return;
    int32_t& toggle = writeToggle(m, counter);
    int32_t& n = reload(m, counter);
    if (toggle) {
        toggle = 0;
        // The low byte is already in n: 34 and then 12 (hex) make 1234.
        n |= value << 8;
        if (n == 0) n = emptyReload;
        return;
    }
    toggle = 1;
    n = value;
    if (counter == 0) {
        // Counter 0's low byte restarts the whole cascade.
        m.timerStartTStates = getTotalTStates(m.cpu);
        // Makes the next read of each counter a low-byte read, which recomputes against the new
        // start time.
        for (int32_t& t : m.intervalTimer.readToggle) t = 0;
    }
}

namespace {

// The 48-byte image, the one field list for saving and loading: toggles and
// reload values, the reserved word, the counters (2, 1, 0) and the padding.
void visitIntervalTimer(SnapshotVisitor& v, IntervalTimerState& s) {
    // The order of these calls is the image layout: ten 32-bit words and four 16-bit words, 40 + 8
    // = 48 bytes. Moving one breaks existing images.
    for (int32_t& toggle : s.readToggle) v.i32(toggle);
    v.i32(s.writeToggle0);
    v.i32(s.reload0);
    v.i32(s.writeToggle1);
    v.i32(s.reload1);
    v.i32(s.writeToggle2);
    v.i32(s.reload2);
    v.i32(s.reserved);
    v.u16(s.value2);
    v.u16(s.value1);
    v.u16(s.value0);
    v.u16(s.padding);
}

}  // namespace

std::array<uint8_t, intervalTimerImageSize> intervalTimerImage(MachineContext& m) {
    std::array<uint8_t, intervalTimerImageSize> image{};
    SnapshotVisitor v = SnapshotVisitor::saving(image);
    visitIntervalTimer(v, m.intervalTimer);
    return image;
}

void loadIntervalTimerImage(MachineContext& m, const uint8_t* image) {
    // The caller's buffer must hold at least 48 bytes, since a bare pointer carries no length.
    SnapshotVisitor v = SnapshotVisitor::loading({image, intervalTimerImageSize});
    visitIntervalTimer(v, m.intervalTimer);
}

}  // namespace vexo
