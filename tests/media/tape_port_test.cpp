// Recordings read through the tape port by a Z80 loader that works the way
// the machine's own loaders do (programs/tapeload.asm): a cell starts with
// the 0-to-1 edge of port B bit 6 and is sampled about 950 T-states later,
// tape marks are counted exactly. The recordings are the encoder's, altered
// as real captures are: other rates and speeds, either polarity, both in one
// recording, rounded edges, noise and a click.
#include <cmath>
#include <fstream>

#include "formats/tape_recording.h"
#include "machine/machine_context.h"
#include "media_fixture.h"
#include "tape_programs.h"

namespace vexo::test {
namespace {

// How a capture differs from the encoder's square wave.
struct Alteration {
    uint32_t rate = 44100;
    double speed = 1.0;     // below 1: the tape ran slow, its cells are longer
    bool inverted = false;  // the signal's sign flipped
    bool rounded = true;    // low-passed, as a tape and a sound card give it
    double noise = 0;       // peak level of added noise (the signal peaks at 0.75)
    bool click = false;     // a loud click in the leader before the header
};

// The encoder's recording of one tape file, altered.
std::vector<float> capture(const std::vector<uint8_t>& mzt, const Alteration& a) {
    const auto wav = encodeTapeRecording(mzt);
    EXPECT_TRUE(wav);
    const auto source = readWaveSignal(*wav);
    EXPECT_TRUE(source);
    const std::vector<float>& in = source->samples;
    const double step = a.speed * source->sampleRate / a.rate;  // source samples per output sample
    std::vector<float> out;
    for (double t = 0; t + 1 < static_cast<double>(in.size()); t += step) {
        const auto i = static_cast<std::size_t>(t);
        const float f = static_cast<float>(t - static_cast<double>(i));
        out.push_back(in[i] + (in[i + 1] - in[i]) * f);
    }
    if (a.rounded) {
        // Two poles at 5 kHz.
        const float k = static_cast<float>(1 - std::exp(-2 * 3.14159265 * 5000 / a.rate));
        float y1 = 0, y2 = 0;
        for (float& v : out) {
            y1 += k * (v - y1);
            y2 += k * (y1 - y2);
            v = y2;
        }
    }
    uint32_t x = 777;
    for (float& v : out) {
        x = x * 1103515245 + 12345;
        v += static_cast<float>(a.noise * ((x >> 16) / 32768.0 - 1.0));
        if (a.inverted) v = -v;
    }
    if (a.click) {
        const auto at = static_cast<std::size_t>(a.rate * 1.5);
        for (std::size_t n = at; n < at + 3 && n < out.size(); ++n) out[n] = 1.0f;
    }
    return out;
}

class TapePort : public MediaFixture {
protected:
    void insert(const std::vector<float>& signal, uint32_t rate) {
        const auto path = file("capture.wav", writeWaveFile(signal, WaveFormat{rate, 16, 1, false}));
        ASSERT_TRUE(insertTapeRecording(m, path)) << (host.messages.empty() ? "" : host.messages[0].text);
    }

    // Runs the loader from 0000h until it halts; its result.
    uint8_t loadOneFile() {
        const auto code = program("tapeload.bin");
        EXPECT_FALSE(code.empty());
        std::copy(code.begin(), code.end(), m.mainRam);
        mapAllRam(m);
        m.cpu.PC = 0;
        m.cpu.halted.store(0);
        m.mainRam[statusAddress] = 0xEE;
        runSlicesUntilHalt(20000);
        return m.mainRam[statusAddress];
    }

    void expectLoaded(const std::vector<uint8_t>& mzt, uint16_t load) {
        EXPECT_EQ(loadOneFile(), 0) << "0: both checksums passed";
        EXPECT_TRUE(std::equal(mzt.begin(), mzt.begin() + tapeHeaderSize, m.mainRam + headerAddress));
        EXPECT_TRUE(std::equal(mzt.begin() + tapeHeaderSize, mzt.end(), m.mainRam + load));
    }
};

// The machine-style loader reads the recording as a sound card gives it back:
// resampled, at another tape speed, inverted, squared, with noise and a click.
class AlteredRecording : public TapePort, public ::testing::WithParamInterface<Alteration> {};

TEST_P(AlteredRecording, MachineStyleLoaderReadsIt) {
    const auto mzt = tapeFile("PROGRAM", 0x2000, testData(600));
    insert(capture(mzt, GetParam()), GetParam().rate);
    std::fill_n(m.mainRam + 0x2000, 600, 0);
    expectLoaded(mzt, 0x2000);
}

INSTANTIATE_TEST_SUITE_P(TapePort, AlteredRecording,
                         ::testing::Values(Alteration{22050, 0.91, false}, Alteration{22050, 0.91, true},
                                           Alteration{44100, 1.0, false}, Alteration{44100, 1.0, true},
                                           Alteration{48000, 1.08, false}, Alteration{48000, 1.08, true},
                                           // the converter's square wave as it is, and inverted
                                           Alteration{44100, 1.0, false, false}, Alteration{44100, 1.0, true, false},
                                           // noise and a click
                                           Alteration{22050, 1.0, true, true, 0.15, true}),
                         [](const ::testing::TestParamInfo<Alteration>& info) {
                             const Alteration& a = info.param;
                             return std::to_string(a.rate) + "Hz_speed" +
                                    std::to_string(static_cast<int>(a.speed * 100 + 0.5)) +
                                    (a.inverted ? "_inverted" : "") + (a.rounded ? "" : "_square") +
                                    (a.click ? "_noise_click" : "");
                         });

TEST_F(TapePort, FilesOfOppositePolarityInOneRecording) {
    const auto first = tapeFile("FIRST", 0x2000, testData(200));
    const auto second = tapeFile("SECOND", 0x4000, testData(300));
    std::vector<float> signal = capture(first, {22050, 1.0, true});
    const std::vector<float> more = capture(second, {22050, 1.0, false});
    signal.insert(signal.end(), more.begin(), more.end());
    const auto decoded = decodeTapeSignal(WaveSignal{22050, signal});
    ASSERT_EQ(decoded.files.size(), 2u);
    EXPECT_TRUE(decoded.files[0].ok() && decoded.files[1].ok());
    EXPECT_TRUE(decoded.files[0].inverted);
    EXPECT_FALSE(decoded.files[1].inverted);
    insert(signal, 22050);
    expectLoaded(first, 0x2000);
    expectLoaded(second, 0x4000);
}

// Each cell reads 1 first, then 0: the first cycle of the encoder's
// recording (0.1 s in) opens with a 0-to-1 edge, and loaders that time cells
// from one 0-to-1 edge to the next see only short and long cells, also where
// the gap meets the tape mark.
TEST_F(TapePort, EachCellReadsOneThenZero) {
    const auto mzt = tapeFile("PHASE", 0x2000, testData(16));
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "as encoded");
        insert(capture(mzt, {44100, 1.0, inverted, false}), 44100);
        m.cpu.totalTStates = 0;
        deckPortA2000(m, 0xFB);  // play
        uint8_t last = 0;
        uint64_t rise = 0, firstRise = 0, firstFall = 0;
        int odd = 0, cells = 0;
        for (uint64_t t = 10; t < 4'000'000 * 4; t += 10) {
            m.cpu.totalTStates = t;
            const uint8_t bit = portIn(m.cpu, 0xE1) & 0x40;
            if (bit && !last) {
                if (firstRise == 0) firstRise = t;
                if (rise != 0) {
                    const double cell = static_cast<double>(t - rise);
                    const bool shortCell = std::fabs(cell - 1333.3) < 100, longCell = std::fabs(cell - 2666.7) < 100;
                    if (!shortCell && !longCell) ++odd;
                    ++cells;
                }
                rise = t;
            }
            if (!bit && last && firstFall == 0) firstFall = t;
            last = bit;
        }
        // Cycles start at 0.1 s and every 1333.3 T-states after it (the decoder
        // takes the first edge as its reference, so the first rise seen may be
        // the second cycle's).
        const double intoCycle = std::fmod(static_cast<double>(firstRise) - 400000, 4e6 / 3000);
        EXPECT_LT(std::min(intoCycle, 4e6 / 3000 - intoCycle), 40) << "a rise where a cycle starts: " << firstRise;
        EXPECT_NEAR(static_cast<double>(firstFall - firstRise), 667, 60) << "its first half reads 1";
        EXPECT_GT(cells, 10000);
        EXPECT_EQ(odd, 0) << "cells neither short nor long";
    }
}

// A program polling bit 6 every N T-states sees the tape at its true speed:
// the part of a sample left at each read is carried to the next.
TEST_F(TapePort, TapeKeepsTimeAtAnyPollingInterval) {
    TapeSignalWriter w(44100);
    w.cycles(true, 4800);  // 3.2 s of long cells: 2666.67 T-states each at 4 MHz
    insert(w.samples(), 44100);
    for (const uint64_t interval : {37u, 100u, 333u, 1000u, 4001u}) {
        SCOPED_TRACE("every " + std::to_string(interval) + " T-states");
        ASSERT_TRUE(insertTapeRecording(m, dir.string() + "/capture.wav"));
        m.cpu.totalTStates = 0;
        deckPortA2000(m, 0xFB);  // play
        uint8_t last = 0x40;
        uint64_t firstEdge = 0, lastEdge = 0;
        int edges = 0;
        const uint64_t span = 12'000'000;  // 3 s
        for (uint64_t t = interval; t <= span; t += interval) {
            m.cpu.totalTStates = t;
            const uint8_t bit = portIn(m.cpu, 0xE1) & 0x40;
            if (bit && !last) {
                if (edges++ == 0) firstEdge = t;
                lastEdge = t;
            }
            last = bit;
        }
        const double played = static_cast<double>(tapeDeckStatus(m).position);
        EXPECT_NEAR(played / (span * 0.006), 1.0, 0.001) << "samples passed in 3 s";
        if (interval < 1333) {
            const double cell = static_cast<double>(lastEdge - firstEdge) / (edges - 1);
            EXPECT_NEAR(cell / (4e6 / 1500), 1.0, 0.001) << "cell length";
        }
    }
}

// A boot program started from a recording's first file reads the rest of it
// through the deck, as a game's loader does, with the boost on and off.
TEST_F(TapePort, BootedProgramReadsTheRestOfItsRecording) {
    std::vector<uint8_t> boot = program("tapeload.bin");
    boot = tapeFile("LOADER", 0x0000, boot);
    const auto data = tapeFile("DATA", 0x4000, testData(300));
    std::vector<float> signal = capture(boot, {44100, 1.0, false, false});
    const auto more = capture(data, {44100, 1.0, false, false});
    signal.insert(signal.end(), more.begin(), more.end());
    const auto path = file("two.wav", writeWaveFile(signal, WaveFormat{44100, 16, 2, false}));
    for (const uint64_t maxCount : {uint64_t{4000}, uint64_t{2'000'000}}) {
        m.maxClockCount = maxCount;  // 4000: the boost runs at the normal clock
        ASSERT_TRUE(loadFile(m, path));
        ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
        runSlicesUntilHalt(20000);
        EXPECT_EQ(m.mainRam[statusAddress], 0) << "boost clock " << maxCount;
        EXPECT_TRUE(std::equal(data.begin() + tapeHeaderSize, data.end(), m.mainRam + 0x4000));
    }
}

}  // namespace
}  // namespace vexo::test
