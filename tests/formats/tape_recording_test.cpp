/*
 * Checks the way from .mzt files to a recorded tape signal and back. TapeSignalWriter or the
 * encoder makes the signal, the tests bend or damage it, and the decoder has to return the
 * original bytes along with the copy it took them from. Header and data are usually recorded
 * twice, so much of the work here lies in spoiling one copy, or both in different places. Further
 * tests cover WAV files that cannot be read, file names made from tape names, and the sample
 * stream for the emulated deck. Noise and damage are computed, so a run gives the same signal each
 * time.
 */
#include "formats/tape_recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tape_builders.h"

namespace vexo {
namespace {

// A .mzt in memory: header (attribute, name GAME, load 0x8000) and `size` data bytes.
std::vector<uint8_t> mztFile(uint8_t attribute, uint16_t size, uint16_t load = 0x8000, const char* name = "GAME") {
    TapeHeader header;
    header.attribute = attribute;
    // The name field is filled with 0x0D first, so whatever the name leaves free already ends it.
    // The copy below stops at 16 characters.
    std::fill(header.name.begin(), header.name.end(), 0x0D);
    for (std::size_t i = 0; name[i] && i < 16; ++i) header.name[i] = static_cast<uint8_t>(name[i]);
    header.programSize = size;
    header.loadAddress = load;
    header.execAddress = load;
    const auto head = writeTapeHeader(header);
    std::vector<uint8_t> bytes(head.begin(), head.end());
    const auto data = test::testData(size);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Both helpers return views, so the vector must outlive them. dataOf takes everything behind the
// header, which is right only for a vector holding a single file of at least header size.
std::span<const uint8_t> headerOf(const std::vector<uint8_t>& mzt) { return {mzt.data(), tapeHeaderSize}; }
std::span<const uint8_t> dataOf(const std::vector<uint8_t>& mzt) {
    return std::span<const uint8_t>(mzt).subspan(tapeHeaderSize);
}

void addNoise(std::vector<float>& s, float amount, uint32_t seed) {
    for (float& v : s) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence depends on the seed alone. The
        // upper 24 bits divided by 8388608 give 0 to just under 2, and taking 1 away centres the
        // noise: a shifted value of 8388608 adds nothing, 0 adds -amount.
        seed = seed * 1664525 + 1013904223;
        v += amount * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
}

void silenceAt(std::vector<float>& s, uint32_t rate, double from, double seconds) {
    const std::size_t lo = static_cast<std::size_t>(from * rate);
    // Clamping the end keeps the loop inside the signal, and a start behind the end makes it do
    // nothing. At 44100 Hz, 20 ms are about 882 samples.
    const std::size_t hi = std::min(s.size(), static_cast<std::size_t>((from + seconds) * rate));
    for (std::size_t n = lo; n < hi; ++n) s[n] = 0;
}

// One recording to make: the WAV format, the tape speed as a factor (1.08 is 8 % fast) and the
// damage. The last two fields have defaults, so rows without flutter and clicks leave them out.
struct RoundTrip {
    const char* name;
    uint32_t rate;
    int bits;
    int channels;
    bool inverted;
    double speed;
    float noise;
    float dcOffset;
    bool dropouts;        // the first copy of header and data loses 20 ms each
    double flutter = 0;   // speed wobbling by this fraction, 4 times a second
    bool clicks = false;  // a full-scale click every half second
};

class RecordingRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Two files are written with silence around them, then the damage goes on in a fixed order:
// flutter, dropouts, noise, clicks, and last the level and offset. Flutter comes first because it
// moves everything in time, and the dropouts are placed by time. The dropouts in turn are placed
// before the noise, so that the decode which finds their positions sees an undisturbed signal.
TEST_P(RecordingRoundTrip, DecodesWhatTheEncoderWrote) {
    const RoundTrip& c = GetParam();
    const auto first = mztFile(0x01, 300, 0x8000, "FIRST");
    const auto second = mztFile(0x02, 40, 0x6000, "BASIC?TEXT");
    TapeSignalWriter writer(c.rate, c.speed);
    writer.silence(0.2);
    writer.file(headerOf(first), dataOf(first));
    writer.silence(0.5);
    writer.file(headerOf(second), dataOf(second));
    writer.silence(0.2);
    std::vector<float> signal = writer.samples();
    if (c.flutter > 0) {
        std::vector<float> wobbling;
        // Reads the signal at an uneven pace: with a flutter of 0.03 the step swings between 0.97
        // and 1.03. The sine's argument grows by 8 pi a second, which makes four swings. Stopping
        // before the last sample keeps the index in range.
        for (double at = 0; at < signal.size() - 1; at += 1 + c.flutter * std::sin(at / c.rate * 8 * 3.14159265))
            wobbling.push_back(signal[static_cast<std::size_t>(at)]);
        signal = std::move(wobbling);
    }
    if (c.dropouts) {
        // Where the first copies lie, from a clean decode.
        const DecodedRecording clean = decodeTapeSignal(WaveSignal{c.rate, signal});
        ASSERT_EQ(clean.files.size(), 2u);
        // The gap starts 0.15 s past the position the decoder reports for the block. Dividing by
        // the speed keeps it at the same bits, since a faster tape packs them into less time.
        silenceAt(signal, c.rate, clean.files[0].headerBlock.seconds + 0.15 / c.speed, 0.02);
        silenceAt(signal, c.rate, clean.files[0].dataBlock.seconds + 0.15 / c.speed, 0.02);
    }
    addNoise(signal, c.noise, 99);
    if (c.clicks) {
        // A click is two neighbouring samples of opposite sign, which the loop condition keeps
        // inside the signal. They replace the noisy samples, so their height is exact.
        for (std::size_t n = c.rate / 3; n + 1 < signal.size(); n += c.rate / 2) {
            signal[n] = 1.2f;
            signal[n + 1] = -1.2f;
        }
    }
    // The factor leaves headroom: a click of 1.2 becomes 0.96 and still fits the WAV range when
    // there is no offset.
    for (float& v : signal) v = v * 0.8f + c.dcOffset;
    const auto wav = writeWaveFile(signal, WaveFormat{c.rate, c.bits, c.channels, c.inverted});

    const auto decoded = decodeTapeRecording(wav);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->inverted, c.inverted);
    ASSERT_EQ(decoded->files.size(), 2u);
    // The dropouts hit only the first copies, so the decoder has to fall back on the second ones
    // for both blocks.
    const TapeCopy expected = c.dropouts ? TapeCopy::second : TapeCopy::first;
    const DecodedTapeFile& f = decoded->files[0];
    EXPECT_TRUE(f.ok());
    if (!c.clicks) {
        // A click that lands badly at a low rate may cost a first copy.
        EXPECT_EQ(f.headerBlock.copy, expected);
        EXPECT_EQ(f.dataBlock.copy, expected);
    }
    EXPECT_EQ(f.mztBytes(), first);
    // The start lies behind the 10000 short cycles that lead in the file, at 3000 a second. At
    // normal speed that is 0.2 + 3.33 = 3.53 s; at 0.92 it is about 3.82 s, as the speed stretches
    // the cycles but not the silence.
    EXPECT_NEAR(f.startSeconds, 0.2 + 10000 / 3000.0 / c.speed, 0.01);
    EXPECT_TRUE(decoded->files[1].ok());
    EXPECT_EQ(decoded->files[1].mztBytes(), second);
    EXPECT_GT(decoded->files[1].startSeconds, f.endSeconds);
    EXPECT_EQ(tapeFileName(decoded->files[1].header), "BASIC?TEXT");
}

// The rows vary sample rate, bit depth, channels, polarity and speed before combining them with
// damage. The function at the end makes each row's name part of the test's name, so gtest needs
// the names to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingRoundTrip,
    testing::Values(RoundTrip{"Standard", 44100, 8, 1, false, 1.0, 0, 0, false},
                    RoundTrip{"Low11k", 11025, 8, 1, false, 1.0, 0, 0, false},
                    RoundTrip{"Rate22k16Bit", 22050, 16, 1, false, 1.0, 0.05f, 0, false},
                    RoundTrip{"Rate48kStereoInverted", 48000, 16, 2, true, 1.0, 0, 0, false},
                    RoundTrip{"Rate96k24Bit", 96000, 24, 1, false, 1.0, 0, 0, false},
                    RoundTrip{"Float32Fast", 44100, 32, 1, false, 1.08, 0, 0, false},
                    RoundTrip{"SlowInvertedDc", 44100, 16, 1, true, 0.92, 0.02f, 0.2f, false},
                    RoundTrip{"NoisyFast11k", 11025, 16, 2, false, 1.08, 0.15f, 0, false},
                    RoundTrip{"DropoutsForceSecondCopy", 44100, 16, 1, false, 1.0, 0.02f, 0, true},
                    RoundTrip{"DropoutsSlowInverted48k", 48000, 8, 2, true, 0.92, 0, 0, true},
                    RoundTrip{"ClicksAndFlutter", 44100, 16, 1, false, 1.0, 0.02f, 0, false, 0.03, true},
                    RoundTrip{"ClicksAndFlutter22kInverted", 22050, 16, 2, true, 1.05, 0, 0, false, 0.03, true}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(TapeRecording, DriftWithinOneFileIsFollowed) {
    // The speed creeps from 8 % slow to 8 % fast across the file.
    const auto mzt = mztFile(0x01, 600);
    TapeSignalWriter reference(44100);
    reference.file(headerOf(mzt), dataOf(mzt));
    const std::vector<float>& even = reference.samples();
    std::vector<float> drifting;
    double at = 0;
    while (at < even.size() - 1) {
        const double progress = at / even.size();
        drifting.push_back(even[static_cast<std::size_t>(at)]);
        // The step grows with the position: 0.92 at the start, 1.00 in the middle, 1.08 near the
        // end. A step below 1 repeats some samples and so slows the tape down, one above 1 skips
        // some.
        at += 0.92 + 0.16 * progress;
    }
    const DecodedRecording decoded = decodeTapeSignal(WaveSignal{44100, drifting});
    ASSERT_EQ(decoded.files.size(), 1u);
    EXPECT_TRUE(decoded.files[0].ok());
    EXPECT_EQ(decoded.files[0].mztBytes(), mzt);
}

// A header block written by hand: the two copies may carry different bytes.
std::vector<float> fileWithCopies(const std::vector<uint8_t>& mzt, const std::vector<uint8_t>& firstHeader,
                                  const std::vector<uint8_t>& secondHeader) {
    TapeSignalWriter w(44100);
    w.cycles(false, 2000);
    w.cycles(true, 40);
    w.cycles(false, 40);
    w.cycles(true, 1);
    // The checksum comes from the intact header and is written behind both copies, so a copy with
    // a changed byte fails its own check.
    const uint16_t sum = tapeChecksum(headerOf(mzt));
    for (const auto* copy : {&firstHeader, &secondHeader}) {
        // The 256 short cycles separate the copies, so they come only before the second. Comparing
        // the addresses tells the copies apart even when their bytes are equal.
        if (copy == &secondHeader) w.cycles(false, 256);
        for (uint8_t b : *copy) w.byte(b);
        // The checksum goes out with its high byte first.
        w.byte(static_cast<uint8_t>(sum >> 8));
        w.byte(static_cast<uint8_t>(sum));
        w.cycles(true, 1);
    }
    w.silence(0.1);
    w.cycles(false, 2000);
    // The data block is announced by 20 long and 20 short cycles, where the header has 40 of each.
    // The data itself is left whole, with both copies.
    w.cycles(true, 20);
    w.cycles(false, 20);
    w.cycles(true, 1);
    w.block(dataOf(mzt), true);
    return w.samples();
}

// Neither copy passes its checksum, so the decoder has to choose between them where they differ.
// The changed bytes, 0x40 and 0x50, lie in the header's comment, so size and addresses stay as
// they are. A merge counts only if exactly one choice fits the checksum.
TEST(TapeRecording, BothCopiesDamagedMergeOnlyToAUniqueResult) {
    const auto mzt = mztFile(0x01, 32);
    std::vector<uint8_t> header(mzt.begin(), mzt.begin() + tapeHeaderSize);
    header[0x40] = 0x00;
    header[0x50] = 0x00;
    struct Case {
        const char* name;
        uint8_t firstAt40, secondAt50;
        bool merges;
    } cases[] = {
        {"each copy one extra bit", 0x01, 0x01, true},
        // One extra bit in one copy, one bit fewer in the other: two choices pass.
        {"balanced damage is ambiguous", 0x01, 0x00, false},
    };
    header[0x50] = 0x01;  // makes "one bit fewer" possible in the second case
    std::vector<uint8_t> original = mzt;
    // The expected file carries the edited header, so the checksum computed from it belongs to the
    // bytes the merge should find.
    std::copy(header.begin(), header.end(), original.begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> a = header;
        std::vector<uint8_t> b = header;
        a[0x40] = c.firstAt40;
        // The true bytes at 0x40 and 0x50 are 00 and 01. With copies 01 01 and 00 03, only the
        // choice 00 01 has the right number of one bits. With copies 01 01 and 00 00, both 00 01
        // and 01 00 have it, so nothing can be decided.
        b[0x50] = c.merges ? 0x03 : c.secondAt50;
        const DecodedRecording decoded = decodeTapeSignal(WaveSignal{44100, fileWithCopies(original, a, b)});
        // The file is listed even when its header could not be settled; the block's state tells
        // the two cases apart.
        ASSERT_EQ(decoded.files.size(), 1u);
        const DecodedBlock& block = decoded.files[0].headerBlock;
        EXPECT_EQ(block.ok, c.merges);
        EXPECT_EQ(block.copy, c.merges ? TapeCopy::merged : TapeCopy::none);
        if (c.merges) {
            EXPECT_EQ(decoded.files[0].mztBytes(), original);
        }
    }
}

TEST(TapeRecording, FilesWithoutCopiesDecode) {
    const auto mzt = mztFile(0x01, 50);
    TapeSignalWriter w(22050);
    w.cycles(false, 3000);
    w.cycles(true, 40);
    w.cycles(false, 40);
    w.cycles(true, 1);
    // The last argument leaves out the second copy, so after the first one there is only silence.
    w.block(headerOf(mzt), false);
    w.silence(0.1);
    w.cycles(false, 3000);
    w.cycles(true, 20);
    w.cycles(false, 20);
    w.cycles(true, 1);
    w.block(dataOf(mzt), false);
    const DecodedRecording decoded = decodeTapeSignal(WaveSignal{22050, w.samples()});
    ASSERT_EQ(decoded.files.size(), 1u);
    EXPECT_TRUE(decoded.files[0].ok());
    // A lone copy is reported as the first.
    EXPECT_EQ(decoded.files[0].headerBlock.copy, TapeCopy::first);
    EXPECT_EQ(decoded.files[0].mztBytes(), mzt);
}

// Stores the value with its low byte first: 1000000 is 0x0F4240, written as 40 42 0F 00. The
// vector is taken by value, so the caller's good file stays unchanged for the next case.
std::vector<uint8_t> withLe32(std::vector<uint8_t> bytes, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return bytes;
}

// The cases change single fields of a good WAV file at fixed offsets, which works because the
// format chunk is followed directly by the data chunk. In such a file, the format code is at 20,
// the sample rate at 24, the data chunk's name at 36 and its size at 40.
TEST(TapeRecording, BadWaveFilesGetAMessageAndNoSignalGivesNoFiles) {
    std::vector<float> tone(4410);
    for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = static_cast<float>(std::sin(n * 0.3));
    const auto good = writeWaveFile(tone, WaveFormat{});
    auto nonPcm = good;
    nonPcm[20] = 2;  // ADPCM
    auto noData = good;
    noData[36] = 'x';
    // The format chunk's 16 bytes start at offset 20, so a cut at 30 leaves 10 of them.
    const std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;  // part of the message; nullptr: reads, without files
    } cases[] = {
        {"empty", {}, "not a RIFF WAV file"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a RIFF WAV file"},
        {"non-PCM", nonPcm, "not supported"},
        {"no data chunk", noData, "without a data chunk"},
        {"truncated header", truncatedHeader, "format chunk truncated"},
        {"absurd rate", withLe32(good, 24, 1000000), "outside 8000-96000 Hz"},
        {"absurd data size", withLe32(good, 40, 0xFFFFFFF0u), nullptr},
        {"truncated samples", std::vector<uint8_t>(good.begin(), good.begin() + 1000), nullptr},
        {"tone without tape signal", good, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeTapeRecording(c.bytes);
        // A data size beyond the file's end and a cut inside the samples are no errors: what is
        // there gets read. The tone then holds no tape file, which gives an empty list, not a
        // message.
        if (c.error) {
            ASSERT_FALSE(decoded);
            EXPECT_NE(decoded.error().message.find(c.error), std::string::npos) << decoded.error().message;
        } else {
            ASSERT_TRUE(decoded) << decoded.error().message;
            EXPECT_TRUE(decoded->files.empty());
        }
    }
}

TEST(TapeRecording, EncoderWritesAStandardRecording) {
    const auto mzt = mztFile(0x01, 100);
    const auto wav = encodeTapeRecording(mzt);
    ASSERT_TRUE(wav);
    const auto signal = readWaveSignal(wav.value());
    ASSERT_TRUE(signal);
    // The encoder's choice of rate, channels and bit depth is checked both in the decoded signal
    // and in the WAV header itself.
    EXPECT_EQ(signal->sampleRate, 44100u);
    EXPECT_EQ(readLe16(wav.value(), 22), 1);  // mono
    EXPECT_EQ(readLe16(wav.value(), 34), 8);  // 8 bit
    // Gaps, marks, header and data with copies, the motor stop: 10000 + 11000 short cycles alone are 7 s.
    EXPECT_GT(signal->samples.size(), 44100u * 7);
    const auto decoded = decodeTapeRecording(wav.value());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->files.size(), 1u);
    EXPECT_EQ(decoded->files[0].mztBytes(), mzt);

    // With its last byte gone the only file is incomplete, so nothing is left to record and the
    // call fails.
    const auto shortFile = std::vector<uint8_t>(mzt.begin(), mzt.end() - 1);
    EXPECT_FALSE(encodeTapeRecording(shortFile));

    // Files one after another are all recorded; a cut-off tail is counted, not recorded.
    auto two = mzt;
    const auto second = mztFile(0x02, 20, 0x6000, "SECOND");
    two.insert(two.end(), second.begin(), second.end());
    // Three bytes are too few for a header. Two whole files stand before them, so the call
    // succeeds and reports them as unused.
    two.insert(two.end(), {1, 2, 3});
    std::size_t unused = 0;
    const auto both = encodeTapeRecording(two, &unused);
    ASSERT_TRUE(both);
    EXPECT_EQ(unused, 3u);
    const auto decodedBoth = decodeTapeRecording(both.value());
    ASSERT_TRUE(decodedBoth);
    ASSERT_EQ(decodedBoth->files.size(), 2u);
    EXPECT_EQ(decodedBoth->files[1].mztBytes(), second);
}

TEST(TapeRecording, DecodedFileNamesAreSafe) {
    TapeHeader header;
    std::fill(header.name.begin(), header.name.end(), 0x0D);
    const char* name = "A/B:C*..";
    for (int i = 0; name[i]; ++i) header.name[i] = static_cast<uint8_t>(name[i]);
    // The slash, the colon and the star become underscores, and the dots at the end are dropped.
    // The number is padded to two digits.
    EXPECT_EQ(decodedFileName(1, header), "01-A_B_C_.mzt");
    header.name.fill(0x0D);
    // A name that ends at its first byte is replaced by NONAME, so the file name still has a part
    // after the number.
    EXPECT_EQ(decodedFileName(12, header), "12-NONAME.mzt");
}

// Port B bit 6 reads 1 for a low sample: the first half of each cell is low
// in the deck's stream, so every cell reads 1 first, then 0.
TEST(TapeRecording, DeckSamplesPlayAtTrueSpeedWithTheFirstHalfLow) {
    for (const uint32_t rate : {11025u, 44100u, 96000u}) {
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (inverted ? " inverted" : ""));
            TapeSignalWriter w(rate);
            w.cycles(true, 300);  // 0.2 s of 1500 Hz
            std::vector<float> s = w.samples();
            if (inverted) {
                // The samples themselves are negated and the WAV is written as not inverted, so
                // only the polarity span tells deckSamples to turn the signal back. The same cell
                // shape is therefore expected in both rounds.
                for (float& v : s) v = -v;
            }
            const auto wav = writeWaveFile(s, WaveFormat{rate, 16, 1, false});
            // A single span from second 0 gives one polarity to the whole recording.
            const std::vector<PolaritySpan> spans{{0.0, inverted}};
            const auto deck = deckSamples(std::span<const uint8_t>(wav), spans);
            // The call on WAV bytes and the one on a signal already read must agree sample for
            // sample.
            EXPECT_EQ(deck, deckSamples(WaveSignal{rate, readWaveSignal(wav)->samples}, spans));
            // 300 long cycles of 16 deck samples make 4800, whatever the WAV's rate. The margin of
            // 2 allows for rounding at the ends.
            EXPECT_NEAR(static_cast<double>(deck.size()), 0.2 * deckSampleRate, 2);
            // Each long cycle is 16 deck samples: 8 low, then 8 high.
            int right = 0;
            // Sample 1600 starts the cycle after the first hundred, so an error in speed would
            // have added up by then. Values from 96 to 160 count as neither low nor high, and 3 of
            // the 16 checks may fail, which leaves room for slopes between the halves at low
            // rates.
            for (int n = 1600; n < 1608; ++n) right += deck[n] < 96 ? 1 : 0;
            for (int n = 1608; n < 1616; ++n) right += deck[n] > 160 ? 1 : 0;
            EXPECT_GE(right, 13);
        }
    }
}

}  // namespace
}  // namespace vexo
