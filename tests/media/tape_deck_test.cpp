// The cassette deck: motor control, samples by T-states, the level rule, the
// read-ahead buffer, the boost and the tape end; a Z80 routine reading a
// tape file with wave through port E1.
#include <cstdio>

#include "machine/machine_context.h"
#include "media_fixture.h"

namespace vexo::test {
namespace {

// Checks the deck mostly without running a CPU: a test loads samples, starts the motor through
// port A, then sets the T-state total by hand and reads port E1. Each read consumes the samples
// that the T-states since the previous one amount to, so a test inserts first, plays next and then
// reads at totals that don't go back. The last two tests instead run a Z80 routine in time slices
// until it halts and compare RAM with the encoded data.
class TapeDeck : public MediaFixture {
protected:
    // An .mti file carries samples only, so the test starts the deck itself. A failed ASSERT here
    // returns from this helper alone, and the test body goes on.
    void insert(const std::vector<uint8_t>& samples) { ASSERT_TRUE(loadFile(m, file("t.mti", samples))); }
    void playAt(uint64_t tStates) {
        m.cpu.totalTStates = tStates;
        deckPortA2000(m, 0xFB);  // bit 2 = 0: play
    }
    // Jumps the clock to an absolute total, not by a step, and returns the whole port, so callers
    // mask the bits they test.
    uint8_t readAt(uint64_t tStates) {
        m.cpu.totalTStates = tStates;
        return portIn(m.cpu, 0xE1);
    }
};

TEST_F(TapeDeck, PortBShowsMotorTapeAndData) {
    EXPECT_EQ(portIn(m.cpu, 0xE1) & 0x28, 0x28) << "no tape, stopped";
    insert(std::vector<uint8_t>(100, 0xFF));
    EXPECT_EQ(portIn(m.cpu, 0xE1) & 0x28, 0x08) << "tape in, stopped";
    playAt(0);
    EXPECT_EQ(m.tapeBoost.load(), 1u);
    const uint8_t b = readAt(1000);
    EXPECT_EQ(b & 0x08, 0) << "moving";
    EXPECT_EQ(b & 0x40, 0) << "a high level reads 0";
}

// Each sample holds its own index, so the value of the next unread sample is the tape position.
TEST_F(TapeDeck, SamplesPassByTStatesAtThePitch) {
    std::vector<uint8_t> samples(200);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i);
    insert(samples);
    playAt(0);
    readAt(1000);  // 1000 x 60 / 10000 = 6 samples
    readAt(1000);  // same total: nothing consumed
    readAt(2000);
    uint8_t next = 0;
    // Takes the next sample straight from the tape, past the port. Samples 0 to 11 went by in the
    // two 6-sample steps, so 12 comes next.
    ASSERT_EQ(readTapeSamples(m, &next, 1), 1);
    EXPECT_EQ(next, 12) << "two reads 1000 T-states apart consume 6 samples each";
}

TEST_F(TapeDeck, LevelAverageAndThreshold) {
    struct Case {
        uint8_t sample;
        uint32_t threshold;
        uint8_t bit6;
    };
    // Only a level strictly above the threshold reads 0: 0x8B is 139 and passes 138, while 0x8A is
    // 138 and does not. 0xE0 stays 224, below 240, but 0xE1 becomes 255.
    const Case cases[] = {
        {0xE1, 240, 0x00},  // above 0xE0 counts as 0xFF, over any threshold
        {0xE0, 240, 0x40}, {0x8B, 138, 0x00}, {0x8A, 138, 0x40}, {0x1F, 0, 0x40},  // below 0x20 counts as 0
    };
    for (const Case& c : cases) {
        insert(std::vector<uint8_t>(100, c.sample));
        m.tapeThreshold = c.threshold;
        playAt(0);
        EXPECT_EQ(readAt(2000) & 0x40, c.bit6) << int(c.sample) << " / " << c.threshold;
    }
}

TEST_F(TapeDeck, ALongPauseSkipsNoSamples) {
    // Only the first sample is high. If the pause consumed anything, the last read would meet low
    // samples and return 0x40; the 200 T-states after it are worth one sample, the high one.
    std::vector<uint8_t> samples(100, 0x00);
    samples[0] = 0xFF;
    insert(samples);
    playAt(0);
    const uint8_t before = readAt(0) & 0x40;
    const uint8_t b = readAt(20'000'000);  // 120000 samples: more than 65530
    EXPECT_EQ(b & 0x40, before) << "bit 6 keeps its value";
    EXPECT_EQ(readAt(20'000'200) & 0x40, 0x00) << "the tape went on from where it stood";
}

TEST_F(TapeDeck, Mz2000PortAControl) {
    insert(std::vector<uint8_t>(100, 0));
    deckPortA2000(m, 0xF5);  // bit 1 = 0 and bit 3 = 0: wind, then stop
    EXPECT_FALSE(tapeDeckStatus(m).winding);
    EXPECT_FALSE(tapeDeckStatus(m).playing);
    deckPortA2000(m, 0xFD);  // bit 1 = 0: wind
    EXPECT_TRUE(tapeDeckStatus(m).winding);
    EXPECT_EQ(portIn(m.cpu, 0xE1) & 0x48, 0) << "winding: bits 6 and 3 low";
    deckPortA2000(m, 0xF7);  // bit 3 = 0: stop
    EXPECT_FALSE(tapeDeckStatus(m).winding);
    EXPECT_EQ(m.tapeBoost.load(), 0u);
}

TEST_F(TapeDeck, Mz80bStopWrites) {
    m.machineMode = modeMz80b;
    installMz80bMode(m);
    insert(std::vector<uint8_t>(100, 0));
    portOut(m.cpu, 0xE0, 0x1E);  // bit 2: play
    ASSERT_TRUE(tapeDeckStatus(m).playing);
    EXPECT_EQ(m.tapeBoost.load(), 1u);
    portOut(m.cpu, 0xE0, 0x1C);  // bit 2 still set: plays on
    EXPECT_TRUE(tapeDeckStatus(m).playing);
    // 0x1A has bit 3 set and bits 0 and 2 clear: the stop pattern, at once.
    portOut(m.cpu, 0xE0, 0x1A);
    EXPECT_FALSE(tapeDeckStatus(m).playing);
    EXPECT_EQ(m.tapeBoost.load(), 0u);
    for (uint8_t v : {0x1A, 0x12}) portOut(m.cpu, 0xE0, v);
    EXPECT_FALSE(tapeDeckStatus(m).playing);
    EXPECT_EQ(tapeDeckStatus(m).deckSequence, 0);
}

TEST_F(TapeDeck, Mz80bWindingNeedsWindArmed) {
    m.machineMode = modeMz80b;
    installMz80bMode(m);
    insert(std::vector<uint8_t>(100, 0));
    // This write also leaves 03h in the port A latch, from which the port C write below gets 3 AND
    // 2 = 2. The same value then winds instead of stopping.
    portOut(m.cpu, 0xE0, 0x03);  // bit 0 without windArmed: a stop
    EXPECT_FALSE(tapeDeckStatus(m).winding);
    portOut(m.cpu, 0xE2, 0x28);  // port C bit 5: windArmed = port A latch AND 2
    EXPECT_EQ(tapeDeckStatus(m).windArmed, 2);
    portOut(m.cpu, 0xE0, 0x03);
    EXPECT_TRUE(tapeDeckStatus(m).winding);
    EXPECT_EQ(tapeDeckStatus(m).deckSequence, 100);
}

TEST_F(TapeDeck, TapeEndStopsWithTheMessage) {
    insert({0xFF, 0xFF});
    playAt(0);
    // A short delivery is not yet the end: the message comes with the next read, which finds
    // nothing left.
    readAt(1000);  // 6 asked, 2 delivered
    EXPECT_TRUE(host.messages.empty());
    readAt(2000);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Vexo-Trun TapeDeck");
    EXPECT_EQ(host.messages[0].text, "テープの終わりに達しました");
    EXPECT_EQ(host.debugText, "File End\n");
    EXPECT_FALSE(tapeDeckStatus(m).playing);
    EXPECT_TRUE(tapeInserted(m)) << "the tape stays at its end";
    EXPECT_EQ(m.cpu.tStatesPerTick.load(), 40000) << "the normal clock is back";
}

TEST_F(TapeDeck, ReadAheadDeliversTheBufferedRestThenTheNextBlock) {
    // Ten samples beyond one block make a read meet the block border: size - 4 are taken, a
    // request for 8 gets the 4 left, and the next block yields its 10. A short count therefore
    // doesn't mean the tape has ended; 0 does.
    std::vector<uint8_t> samples(tapeReadAheadSize + 10);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    insert(samples);
    std::vector<uint8_t> out(tapeReadAheadSize);
    ASSERT_EQ(readTapeSamples(m, out.data(), static_cast<int>(tapeReadAheadSize - 4)),
              static_cast<int>(tapeReadAheadSize - 4));
    EXPECT_EQ(readTapeSamples(m, out.data(), 8), 4) << "only what the block holds";
    EXPECT_EQ(out[0], samples[tapeReadAheadSize - 4]);
    EXPECT_EQ(readTapeSamples(m, out.data(), 20), 10);
    EXPECT_EQ(out[0], samples[tapeReadAheadSize]);
    EXPECT_EQ(readTapeSamples(m, out.data(), 20), 0);
}

TEST_F(TapeDeck, BoostUsesTheMeasuredMaximum) {
    // The boosted clock is ten times this count per tick: 123456 gives 1234560. Stopping restores
    // 40000.
    m.maxClockCount = 123456;
    insert(std::vector<uint8_t>(10, 0));
    playAt(0);
    EXPECT_EQ(m.cpu.tStatesPerTick.load(), 1234560);
    stopDeck(m);
    EXPECT_EQ(m.cpu.tStatesPerTick.load(), 40000);
}

// ---- a Z80 tape reader (builders in tape_builders.h) ----

TEST_F(TapeDeck, Z80RoutineReadsTheWavePartWithBoostOnAndOff) {
    const auto data = testData(64);
    const auto path = file("data.mtw", waveTapeFile(readerProgram(0x8000, 64), data));
    // 4000 x 10 is the normal 40000 T-states per tick, 2'000'000 x 10 is 500 times that. The data
    // must arrive the same, since samples pass by T-states and not by real time.
    for (const uint64_t maxCount : {uint64_t{4000}, uint64_t{2'000'000}}) {
        m.maxClockCount = maxCount;  // 4000: the boost runs at the normal clock
        ASSERT_TRUE(loadFile(m, path));
        EXPECT_EQ(m.tapePitch.load(), 60u);
        EXPECT_EQ(m.tapeThreshold.load(), 138u);
        runSlicesUntilHalt();
        // The reader writes only the play command to port E0 and halts without a stop, so motor
        // and boost stay on.
        EXPECT_EQ(m.tapeBoost.load(), 1u) << "still playing";
        EXPECT_EQ(m.cpu.tStatesPerTick.load(), static_cast<int32_t>(maxCount * 10));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), m.mainRam + 0x8000)) << "boost clock " << maxCount;
    }
}

TEST_F(TapeDeck, BoostedLoadOf30KilobytesArrivesWhole) {
    // 30720 bytes at 0x1000 end at 0x87FF, clear of the reader at 0. With 5 samples for a 0 bit
    // and 9 for a 1, the wave is 1.2 to 2.2 million samples long, and one lost or repeated sample
    // run could shift all later bits.
    const std::size_t size = 30 * 1024;
    const auto data = testData(size);
    const auto path = file("big.mtw", waveTapeFile(readerProgram(0x1000, size), data));
    m.maxClockCount = 20'000'000;
    ASSERT_TRUE(loadFile(m, path));
    runSlicesUntilHalt();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), m.mainRam + 0x1000));
}

}  // namespace
}  // namespace vexo::test
