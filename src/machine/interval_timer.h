// The 8253 interval timer on ports E4-E7, modelled as a readable time base:
// counter 0 counts down one tick per 125 T-states from its reload value,
// counter 1 counts counter 0's cycles down, counter 2 counts counter 1's
// cycles up. Values are computed from the T-state total at each low-byte
// read; no interrupt, no sound, the control word is ignored.
#pragma once

#include <array>
#include <cstdint>

namespace vexo {

constexpr int intervalTimerImageSize = 48;

// The timer block; its 48-byte image is part of the snapshot format.
struct IntervalTimerState {
    int32_t readToggle[3] = {};  // 1: the next read of the counter returns the high byte
    int32_t writeToggle0 = 0;    // 1: the next write of counter 0 is the high byte
    int32_t reload0 = 1;
    int32_t writeToggle1 = 0;
    int32_t reload1 = 1;
    int32_t writeToggle2 = 0;
    int32_t reload2 = 1;
    int32_t reserved = 0;
    uint16_t value2 = 0;
    uint16_t value1 = 0;
    uint16_t value0 = 0;
    uint16_t padding = 0;
};

extern IntervalTimerState intervalTimer;
// T-state total at the last write of counter 0's low byte. Not saved.
extern uint64_t timerStartTStates;

// Start-up state: toggles 0, reload values 1, counters 0, time base at 0.
void initIntervalTimer();
// Latches all three counters from the elapsed T-states.
void recomputeCounters();

// Ports E4-E6 (counter = port - E4) and E7.
uint8_t readTimerCounter(void* context, uint8_t port);
void writeTimerCounter(void* context, uint8_t port, uint8_t value);

// The 48-byte little-endian image (offsets: toggles and reload values 0-35,
// reserved 36, counter values 2, 1, 0 at 40, 42, 44, padding 46).
std::array<uint8_t, intervalTimerImageSize> intervalTimerImage();
void loadIntervalTimerImage(const uint8_t* image);

}  // namespace vexo
