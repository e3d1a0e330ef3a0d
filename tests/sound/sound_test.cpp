// The sample ring (MUSIC and PWM drawing, write skipping), the feed into the
// output buffer (half selection, silence while held, echo) and the
// open/close life of the output.
#include <algorithm>

#include "machine/machine_context.h"
#include "sound_fixture.h"

namespace vexo::test {
namespace {

using SoundTest = SoundFixture;

TEST_F(SoundTest, RingIndexFollowsTheTStateCount) {
    struct Case {
        uint64_t t;
        int64_t half;
        int64_t index;
    };
    const Case cases[] = {
        {0, 800000, 0},
        {400000, 800000, 4800},
        {799999, 800000, 9599},
        {800000, 800000, 9600},
        {1200000, 800000, 14400},
        {1599999, 800000, 19199},
        {1600000, 800000, 0},
        {1600000 * 7 + 400000, 800000, 4800},
        {10000000, 20000000, 4800},
        {39999999, 20000000, 19199},
        {200, 200, 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(soundRingIndex(c.t, c.half), c.index);
    }
    // Every sample of the ring is reachable at 4000 kHz.
    for (int i = 0; i < sampleRingSize; ++i) ASSERT_EQ(soundRingIndex(tAt(i), 800000), i);
}

TEST_F(SoundTest, ClockSetsHalfLengthAndWriteSkip) {
    struct Case {
        int kHz;
        int64_t half;
        int skip;
    };
    const Case cases[] = {{1000, 200000, 0},   {4000, 800000, 0},   {9999, 1999800, 0},     {10000, 2000000, 2},
                          {19999, 3999800, 2}, {20000, 4000000, 4}, {100000, 20000000, 20}, {0, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kHz);
        soundSetClock(m, c.kHz);
        EXPECT_EQ(soundState(m).tStatesPerHalf.load(), c.half);
        EXPECT_EQ(soundState(m).writeSkip.load(), c.skip);
    }
}

TEST_F(SoundTest, MusicWritesDrawThePreviousLevelForOneBlock) {
    // Bit set at index 100, cleared at index 200 (one sample = 83.33 T-states at 4 MHz).
    speakerAt(tAt(100), true);
    speakerAt(tAt(200), false);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ring(i), 0x80) << i;
    for (int i = 100; i < 200; ++i) EXPECT_EQ(ring(i), 0x80) << i;  // the level before the first write
    for (int i = 200; i < 456; ++i) ASSERT_EQ(ring(i), 0x90) << i;  // the set bit, for 256 samples
    EXPECT_EQ(ring(456), 0x80);

    // A square wave comes out as a square wave of the same period.
    for (int k = 0; k < 8; ++k) speakerAt(tAt(1000 + 48 * k), k % 2 == 0);
    for (int k = 1; k < 7; ++k) {
        const uint8_t expected = (k % 2 == 1) ? 0x90 : 0x80;
        for (int i = 1000 + 48 * k; i < 1000 + 48 * (k + 1); ++i) ASSERT_EQ(ring(i), expected) << k << " " << i;
    }
}

TEST_F(SoundTest, MusicLevelRisesAtOneIndexAndStopsAt240) {
    soundSetVolume(m, 32);
    speakerAt(tAt(10), true);                              // draws 0x80 at index 10, level A0
    for (int i = 0; i < 5; ++i) speakerAt(tAt(10), true);  // C0, E0, F0, F0, F0: no drawing
    for (int i = 10; i < 266; ++i) ASSERT_EQ(ring(i), 0x80) << i;
    EXPECT_EQ(soundState(m).speakerLevel, 240);
    speakerAt(tAt(500), false);
    for (int i = 500; i < 756; ++i) ASSERT_EQ(ring(i), 240) << i;
    EXPECT_EQ(soundState(m).speakerLevel, 0x80);
}

TEST_F(SoundTest, MusicBlockWrapsAtTheRingEnd) {
    fillRing(m, 0, sampleRingSize, 0x11);
    soundState(m).speakerLevel = 0x90;
    speakerAt(tAt(19100), false);
    ASSERT_EQ(soundRingIndex(tAt(19100), 800000), 19100);
    EXPECT_EQ(ring(19099), 0x11);
    for (int i = 19100; i < sampleRingSize; ++i) ASSERT_EQ(ring(i), 0x90) << i;
    for (int i = 0; i < 156; ++i) ASSERT_EQ(ring(i), 0x90) << i;
    EXPECT_EQ(ring(156), 0x11);
}

TEST_F(SoundTest, VolumeZeroIsSilentInBothModes) {
    soundSetVolume(m, 0);
    fillRing(m, 0, sampleRingSize, 0x33);
    speakerAt(tAt(100), true);
    speakerAt(tAt(300), true);
    for (int i = 100; i < 556; ++i) ASSERT_EQ(ring(i), 0x80) << i;  // MUSIC: blocks of silence

    m.soundMode.store(soundModePwm);
    fillRing(m, 0, sampleRingSize, 0x33);
    for (int k = 0; k < 10; ++k) speakerAt(static_cast<uint64_t>(k) * 1000, true);
    for (int i = 0; i < sampleRingSize; ++i) ASSERT_EQ(ring(i), 0x33) << i;  // PWM: unchanged
}

TEST_F(SoundTest, PwmStepsStackAtTheirSampleUpTo240) {
    m.soundMode.store(soundModePwm);
    const uint64_t t = 4800 * 250 / 3;
    const uint8_t expected[] = {0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xF0, 0xF0};
    for (uint8_t e : expected) {
        speakerAt(t, true);
        EXPECT_EQ(ring(4800), e);
    }
    speakerAt(t, false);  // a clear bit adds nothing
    EXPECT_EQ(ring(4800), 240);
    EXPECT_EQ(ring(4799), 0x80);
    EXPECT_EQ(ring(4801), 0x80);
    EXPECT_EQ(soundState(m).speakerLevel, 0x80);
}

TEST_F(SoundTest, WritesAreSkippedAboveTenMegahertz) {
    struct Case {
        int kHz;
        std::vector<int> drawn;  // which of 12 writes (1-based) reach the ring
    };
    const Case cases[] = {{4000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {10000, {3, 6, 9, 12}}, {25000, {5, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kHz);
        resetSoundState(m);
        ASSERT_EQ(soundOpen(m), 1);
        m.soundMode.store(soundModePwm);
        soundSetClock(m, c.kHz);
        const int64_t half = soundState(m).tStatesPerHalf.load();
        std::vector<int> drawn;
        for (int k = 1; k <= 12; ++k) {
            const uint64_t t = static_cast<uint64_t>(half / 9600 * 100 * k);
            const int64_t index = soundRingIndex(t, half);
            speakerAt(t, true);
            if (ring(static_cast<int>(index)) != 0x80) drawn.push_back(k);
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(SoundTest, ModeOffDrawsNothing) {
    m.soundMode.store(soundModeOff);
    for (int k = 0; k < 20; ++k) speakerAt(static_cast<uint64_t>(k) * 5000, k % 2 == 0);
    for (int i = 0; i < sampleRingSize; ++i) ASSERT_EQ(ring(i), 0x80) << i;
}

TEST_F(SoundTest, PortCSpeakerBitReachesTheRing) {
    m.soundMode.store(soundModePwm);
    struct Case {
        uint8_t port;
        uint8_t value;
        uint8_t expected;
    };
    // Direct port C writes (bit 3 kept high) and the bit set/reset control word.
    const Case cases[] = {{0xE2, 0x0C, 0x90}, {0xE2, 0x08, 0x90}, {0xE3, 0x05, 0xA0}, {0xE3, 0x04, 0xA0}};
    m.cpu.totalTStates.store(400000);
    for (const Case& c : cases) {
        portOut(m.cpu, c.port, c.value);
        EXPECT_EQ(ring(4800), c.expected) << std::hex << int(c.port) << " " << int(c.value);
    }
}

// Feed ticks: (play cursor, T-state count) and the output half written, or -1.
TEST_F(SoundTest, FeedRefillsTheHalfThatIsNotPlaying) {
    struct Tick {
        int cursor;
        uint64_t t;
        int writePosition;  // -1: nothing written
        int sourceHalf;     // ring half copied
    };
    const Tick ticks[] = {
        {0, 10000, 9600, 1},       // first quarter: second output half from the ring's second half
        {2000, 30000, -1, 0},      // still the first quarter: done already
        {9000, 700000, -1, 0},     // second quarter: nothing
        {9600, 810000, 0, 0},      // third quarter: first output half, time in the second ring half
        {14000, 1100000, -1, 0},   // done already
        {14400, 1170000, -1, 0},   // fourth quarter: nothing
        {4799, 1610000, 9600, 1},  // first quarter again
        {4800, 1620000, -1, 0},   {14399, 2410000, 0, 0},  // last sample of the third quarter
    };
    int count = 0;
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.cursor);
        const uint8_t marker = static_cast<uint8_t>(0xA0 + count);
        fillRing(m, 0, sampleHalfSize, marker);
        fillRing(m, sampleHalfSize, sampleHalfSize, static_cast<uint8_t>(marker + 0x10));
        out->writes.clear();
        feedAt(tick.cursor, tick.t);
        if (tick.writePosition < 0) {
            EXPECT_TRUE(out->writes.empty());
        } else {
            ASSERT_EQ(out->writes.size(), 1u);
            EXPECT_EQ(out->writes[0].offset, tick.writePosition);
            ASSERT_EQ(out->writes[0].data.size(), static_cast<size_t>(sampleHalfSize));
            const uint8_t copied = tick.sourceHalf == 1 ? marker + 0x10 : marker;
            EXPECT_TRUE(std::all_of(out->writes[0].data.begin(), out->writes[0].data.end(),
                                    [&](uint8_t b) { return b == copied; }));
            // The copied half is cleared; the half time is inside is kept.
            const int cleared = tick.sourceHalf * sampleHalfSize;
            const int kept = (1 - tick.sourceHalf) * sampleHalfSize;
            EXPECT_EQ(ring(cleared), 0x80);
            EXPECT_EQ(ring(cleared + sampleHalfSize - 1), 0x80);
            EXPECT_EQ(ring(kept), tick.sourceHalf == 1 ? marker : marker + 0x10);
        }
        ++count;
    }
}

TEST_F(SoundTest, FeedTracesEachRefill) {
    feedAt(100, 0);
    feedAt(12000, 900000);
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0], "pc:0   NP:9600\n");
    EXPECT_EQ(host.log[1], "pc:1   NP:0\n");
}

TEST_F(SoundTest, EchoFadesByTheShiftEachTimeTheHalfIsPlayed) {
    soundSetEchoLevel(m, 1);  // "Level6", the strongest
    fillRing(m, sampleHalfSize, sampleHalfSize, 0x90);
    std::vector<uint8_t> heard;
    for (int round = 0; round < 6; ++round) {
        // One 400 ms round: second output half refilled from the ring's second half, then the first.
        const uint64_t base = static_cast<uint64_t>(round) * 1600000;
        out->writes.clear();
        feedAt(100, base + 10000);
        feedAt(10000, base + 810000);
        ASSERT_EQ(out->writes.size(), 2u);
        heard.push_back(out->writes[0].data[123]);
        EXPECT_EQ(out->writes[1].data[0], 0x80);  // the other half stays silent
    }
    EXPECT_EQ(heard, (std::vector<uint8_t>{0x90, 0x88, 0x84, 0x82, 0x81, 0x80}));

    // The faintest level shifts by 6; echo off clears at once.
    const struct {
        int level;
        uint8_t in, after;
    } cases[] = {{6, 0xFF, 0x81}, {6, 0xC0, 0x81}, {3, 0xF0, 0x8E}, {0, 0xF0, 0x80}};
    for (const auto& c : cases) {
        soundSetEchoLevel(m, c.level);
        fillRing(m, sampleHalfSize, sampleHalfSize, c.in);
        feedAt(100, 6 * 1600000 + 10000);
        EXPECT_EQ(ring(sampleHalfSize + 5), c.after) << c.level;
        feedAt(10000, 6 * 1600000 + 810000);  // back to the first quarter's state
        soundState(m).lastHalf = 1;
    }
}

TEST_F(SoundTest, HeldProcessorSilencesEverySecondTick) {
    fillRing(m, 0, sampleRingSize, 0xC0);
    feedAt(100, 10000);  // write position 9600
    out->writes.clear();
    m.processorHeld.store(1);
    // Held: every second tick blanks the half at the write position; the ring copy goes on as usual.
    for (int tick = 0; tick < 4; ++tick) {
        out->writes.clear();
        feedAt(5000 + tick, 10000);
        if (tick % 2 == 0) {
            ASSERT_EQ(out->writes.size(), 1u) << tick;
            EXPECT_EQ(out->writes[0].offset, 9600);
            EXPECT_TRUE(std::all_of(out->writes[0].data.begin(), out->writes[0].data.end(),
                                    [](uint8_t b) { return b == 0x80; }));
        } else {
            EXPECT_TRUE(out->writes.empty()) << tick;
        }
    }
    for (int i = sampleHalfSize; i < sampleRingSize; ++i) ASSERT_EQ(out->buffer[static_cast<size_t>(i)], 0x80);
}

TEST_F(SoundTest, FailedCursorQuerySkipsTheTick) {
    fillRing(m, 0, sampleRingSize, 0xC0);
    m.processorHeld.store(1);
    feedAt(-1, 10000);
    EXPECT_TRUE(out->writes.empty());
    EXPECT_EQ(ring(sampleHalfSize), 0xC0);
}

TEST_F(SoundTest, OutputLifeFollowsOpenPlayStopClose) {
    // Created filled with silence, playing.
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_TRUE(std::all_of(out->buffer.begin(), out->buffer.end(), [](uint8_t b) { return b == 0x80; }));
    EXPECT_TRUE(out->playing);
    soundStop(m);
    EXPECT_FALSE(out->playing);
    soundStop(m);  // stopping a stopped output does nothing
    EXPECT_FALSE(out->playing);
    soundStart(m);
    EXPECT_TRUE(out->playing);
    ASSERT_EQ(host.opened.size(), 1u);  // one output all along
    host.sleeps.clear();
    soundClose(m);
    EXPECT_FALSE(out->playing);
    EXPECT_EQ(host.closed, std::vector<FakeSoundOutput*>{out});
    EXPECT_TRUE(host.sleeps.empty());  // releasing the output is the whole wait
    EXPECT_EQ(soundState(m).available.load(), 0u);
    // Closed: nothing more happens.
    speakerAt(1000, true);
    feedAt(100, 10000);
    soundStart(m);
    soundStop(m);
    EXPECT_FALSE(out->playing);
    EXPECT_TRUE(out->writes.empty());
}

TEST_F(SoundTest, WithoutADeviceSoundIsSilentlyUnavailable) {
    resetSoundState(m);
    host.sleeps.clear();
    host.deviceExists = false;
    EXPECT_EQ(soundOpen(m), 0);
    soundStart(m);
    soundStop(m);
    speakerAt(1000, true);
    soundFeed(m);
    soundClose(m);
    EXPECT_TRUE(host.sleeps.empty());
    EXPECT_EQ(soundState(m).available.load(), 0u);
}

TEST_F(SoundTest, VolumeAndEchoSettingsAreBounded) {
    const std::pair<int, int> volumes[] = {{0, 0}, {16, 16}, {32, 32}, {33, 32}, {-4, 0}};
    for (auto [in, stored] : volumes) {
        soundSetVolume(m, in);
        EXPECT_EQ(soundState(m).soundVolume.load(), stored) << in;
    }
    const std::pair<int, int> echoes[] = {{0, 0}, {1, 1}, {6, 6}, {9, 6}, {-1, 0}};
    for (auto [in, stored] : echoes) {
        soundSetEchoLevel(m, in);
        EXPECT_EQ(soundState(m).echoLevel.load(), stored) << in;
    }
}

}  // namespace
}  // namespace vexo::test
