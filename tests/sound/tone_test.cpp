// End to end: a Z80 program toggles the speaker bit through 8255 port C as
// a 1 kHz square wave for one emulated second; the 10 ms feed copies the
// ring into the output buffer, and the tone found there has a period of 48
// samples (48000 Hz / 1 kHz).
#include <algorithm>
#include <vector>

#include "machine/machine_context.h"
#include "sound_fixture.h"

namespace vexo::test {
namespace {

using ToneTest = SoundFixture;

// Half a period is 2000 T-states at 4 MHz:
//   0000  LD A,08h         ; port C bit 3 (IPL line) stays high
//   0002  XOR 04h          ;  7  speaker bit
//   0004  OUT (E2h),A      ; 11
//   0006  LD B,150         ;  7
//   0008  DJNZ 0008h       ; 149 x 13 + 8 = 1945
//   000A  NOP x 5          ; 20
//   000F  JP 0002h         ; 10
const std::vector<uint8_t> squareWave = {0x3E, 0x08, 0xEE, 0x04, 0xD3, 0xE2, 0x06, 150,  0x10,
                                         0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC3, 0x02, 0x00};

TEST_F(ToneTest, OneKilohertzSquareWaveHasAPeriodOf48Samples) {
    std::copy(squareWave.begin(), squareWave.end(), m.mainRam);
    requestReset(m.cpu);

    // One emulated second plus the 400 ms the output lags; the feed runs every
    // 10 ms of emulated time with the play cursor moving at 48000 Hz.
    constexpr uint64_t tick = 40000;
    constexpr uint64_t end = 4000000 + 10 * tick * 40;
    uint64_t nextFeed = tick;
    uint64_t total = 0;
    while (total < end) {
        step(m.cpu);
        total = getTotalTStates(m.cpu);
        if (total >= nextFeed) {
            if (total <= 4000000) {
                // The program runs for one second only.
                ASSERT_EQ(m.cpu.halted.load(), 0u);
            }
            out->cursor = static_cast<int>((total * 12 / 1000) % sampleRingSize);
            soundFeed(m);
            nextFeed += tick;
        }
        if (total >= 4000000 && m.soundMode.load() != soundModeOff) m.soundMode.store(soundModeOff);
    }

    // The halves written follow each other in time; join them.
    std::vector<uint8_t> stream;
    for (const auto& w : out->writes) stream.insert(stream.end(), w.data.begin(), w.data.end());
    ASSERT_GE(stream.size(), static_cast<size_t>(48000));

    std::vector<size_t> rises;
    for (size_t i = 1; i < stream.size(); ++i) {
        if (stream[i - 1] == 0x80 && stream[i] > 0x80) rises.push_back(i);
    }
    // At least 0.9 s of tone, at the volume's amplitude.
    ASSERT_GE(rises.size(), 900u);
    EXPECT_EQ(*std::max_element(stream.begin(), stream.end()), 0x80 + defaultSoundVolume);
    const double period = static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
    EXPECT_NEAR(period, 48.0, 0.48);
    for (size_t k = 1; k < rises.size(); ++k) {
        const size_t gap = rises[k] - rises[k - 1];
        ASSERT_TRUE(gap >= 47 && gap <= 49) << "gap " << gap << " at " << rises[k];
    }
}

}  // namespace
}  // namespace vexo::test
