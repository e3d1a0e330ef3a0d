// Cassette recordings in the loader and the deck: booting the first file,
// the tape left behind it, and recordings that must change nothing.
#include "formats/tape_recording.h"
#include "media_fixture.h"

namespace vexo::test {
namespace {

using RecordingLoader = MediaFixture;

// A .mzt: header with attribute, name and load address, then the program.
std::vector<uint8_t> mzt(uint8_t attribute, const char* name, uint16_t load, const std::vector<uint8_t>& program) {
    std::vector<uint8_t> bytes = tapeHeaderBytes(attribute, static_cast<uint16_t>(program.size()), load, load);
    // The name field is 17 bytes, 1 to 17, filled with carriage returns so that a shorter name is
    // terminated. A name may have at most 16 characters: a 17th would take the terminator's place,
    // and more would run into the fields behind it.
    std::fill(bytes.begin() + 1, bytes.begin() + 18, 0x0D);
    for (int i = 0; name[i]; ++i) bytes[1 + i] = static_cast<uint8_t>(name[i]);
    bytes.insert(bytes.end(), program.begin(), program.end());
    return bytes;
}

// Header and program are passed as two separate parts, so the bytes must be at least
// tapeHeaderSize long. The silence keeps the next file apart.
void appendFile(TapeSignalWriter& w, const std::vector<uint8_t>& file) {
    w.file(std::span<const uint8_t>(file).first(tapeHeaderSize),
           std::span<const uint8_t>(file).subspan(tapeHeaderSize));
    w.silence(0.3);
}

std::vector<uint8_t> recordingOf(const std::vector<std::vector<uint8_t>>& files, WaveFormat format = {}) {
    // The writer must run at the rate that the WAV header will state, or the pulses would play
    // back at the wrong length.
    TapeSignalWriter w(format.sampleRate);
    w.silence(0.1);
    for (const auto& f : files) appendFile(w, f);
    return writeWaveFile(w.samples(), format);
}

const std::vector<uint8_t> haltWithA42 = {0x3E, 0x42, 0x76};  // LD A,42h ; HALT

TEST_F(RecordingLoader, BootsTheFirstFileAndLeavesTheTapeBehindIt) {
    const auto second = mzt(0x01, "NEXT", 0x1200, {1, 2, 3});
    const auto bytes = recordingOf({mzt(0x01, "BOOT", 0x8000, haltWithA42), second});
    // Decoding the recording here gives the times at which its files start and end, so the
    // expected deck positions below are not fixed numbers.
    const auto decoded = decodeTapeRecording(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->files.size(), 2u);
    // The name ending does not decide the format: the same WAV bytes are accepted as .mti, and
    // upper case works too.
    for (const char* name : {"game.wav", "game.mti", "game.WAV"}) {
        SCOPED_TRACE(name);
        // The marker and the menu flag are set again for each name, so each pass has to clear them
        // itself.
        m->mainRam[0x9000] = 0x55;
        m->iplMenuActive = 1;
        const auto path = file(name, bytes);
        ASSERT_TRUE(loadFile(path));
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
        EXPECT_EQ(m->mainRam[0x9000], 0) << "reset and cleared";
        EXPECT_EQ(m->iplMenuActive.load(), 0u);
        EXPECT_EQ(std::string(m->currentFile), path);
        const TapeDeckStatus deck = tapeDeckStatus();
        EXPECT_TRUE(deck.inserted && deck.recording);
        EXPECT_EQ(deck.name, name);
        // The deck counts samples at deckSampleRate. A difference of 2 leaves room for rounding
        // the time to a sample.
        EXPECT_NEAR(static_cast<double>(deck.position), decoded->files[0].endSeconds * deckSampleRate, 2);
        // The tape stops before the second file, so a booted program can still load it.
        EXPECT_LT(deck.position, static_cast<std::size_t>(decoded->files[1].startSeconds * deckSampleRate));
        EXPECT_EQ(m->tapeSet.load(), 1u);
        runUntilHalt();
        EXPECT_EQ(cpu.A, 0x42) << "the boot program runs from 0x0000";
    }
}

TEST_F(RecordingLoader, RecordingsThatCannotBootChangeNothing) {
    TapeSignalWriter plain(44100);
    plain.silence(0.5);
    const auto header = mzt(0x01, "BOOT", 0x8000, haltWithA42);
    // Both header copies lose 20 ms; where they lie comes from a clean decode.
    TapeSignalWriter damaged(44100);
    damaged.silence(0.1);
    appendFile(damaged, header);
    std::vector<float> samples = damaged.samples();
    // The positions are taken before the damage is done, as the damaged signal would no longer
    // decode to a file.
    const auto clean = decodeTapeSignal(WaveSignal{44100, samples});
    ASSERT_EQ(clean.files.size(), 1u);
    const double mark = clean.files[0].headerBlock.seconds;
    // One hole falls in each copy of the header, because a single bad copy would leave the other
    // to load from. 882 samples are 20 ms at 44100 per second.
    for (const double at : {mark + 0.1, mark + 0.8})
        std::fill_n(samples.begin() + static_cast<long>(at * 44100), 882, 0.0f);
    auto nonPcm = writeWaveFile(plain.samples(), WaveFormat{});
    // Byte 20 of a WAV file is the low byte of the format tag, so 0x55 turns it into format 85,
    // the number in the expected message.
    nonPcm[20] = 0x55;
    char failedAt[80];
    // The time comes from the clean decode, so the expected text follows the writer's timing.
    std::snprintf(failedAt, sizeof failedAt, "bad.wav: header checksum failed at %.1f s in both copies", mark);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
        bool tapeAtStart;  // the tape is inserted (at its start) all the same
    } cases[] = {
        {"silence.wav", writeWaveFile(plain.samples(), WaveFormat{}), "no MZ tape signal found in silence.wav", false},
        {"empty.wav", {}, "empty.wav: not a RIFF WAV file", false},
        {"adpcm.wav", nonPcm, "adpcm.wav: WAV sample format 85 with 8 bits is not supported", false},
        {"bad.wav", writeWaveFile(samples, WaveFormat{}), failedAt, false},
        {"basic.wav", recordingOf({mzt(0x02, "LISTING", 0x6000, {0x10, 0x20})}),
         "basic.wav: \"LISTING\" is BASIC text; load a BASIC interpreter first", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTapeDeck();
        // An .mti file that holds no WAV data gives the deck a tape that is not a recording, so a
        // replaced tape can be told from a kept one.
        ASSERT_TRUE(loadFile(file("old.mti", {0x10, 0x20})));
        // These values are set after the old tape is loaded, since that load may change them
        // itself. The refused load below must leave each of them as it is.
        m->mainRam[0x100] = 0x5A;
        m->processorHeld = 1;
        m->iplMenuActive = 1;
        cpu.pendingRequests.store(0);
        host.messages.clear();
        const std::string before = m->currentFile;
        EXPECT_EQ(loadFileChecked(file(c.name, c.bytes)), LoadResult::refused);
        ASSERT_EQ(host.messages.size(), 1u);
        // Only the beginning is compared, so a message may go on after the expected text.
        EXPECT_TRUE(host.messages[0].text.starts_with(c.message)) << host.messages[0].text;
        EXPECT_EQ(host.messages[0].caption, "Prog");
        EXPECT_EQ(m->mainRam[0x100], 0x5A);
        EXPECT_EQ(cpu.pendingRequests.load(), 0u) << "no reset";
        EXPECT_EQ(m->processorHeld.load(), 1u);
        EXPECT_EQ(m->iplMenuActive.load(), 1u);
        EXPECT_EQ(std::string(m->currentFile), before);
        const TapeDeckStatus deck = tapeDeckStatus();
        EXPECT_TRUE(deck.inserted);
        // The BASIC text is the one refused file whose signal decodes, so its tape goes in even
        // though it cannot boot.
        EXPECT_EQ(deck.recording, c.tapeAtStart) << "a failed recording keeps the old tape";
        if (c.tapeAtStart) {
            EXPECT_EQ(deck.position, 0u);
        }
    }
}

TEST_F(RecordingLoader, InsertingARecordingKeepsTheMachineRunning) {
    m->mainRam[0x100] = 0x5A;
    cpu.pendingRequests.store(0);
    const auto path = file("tape.wav", recordingOf({mzt(0x01, "BOOT", 0x8000, haltWithA42)}));
    // Unlike loadFile, this neither resets nor clears the machine, and the tape stands at its
    // start instead of behind the first file.
    ASSERT_TRUE(insertTapeRecording(path));
    EXPECT_EQ(m->mainRam[0x100], 0x5A);
    EXPECT_EQ(cpu.pendingRequests.load(), 0u);
    const TapeDeckStatus deck = tapeDeckStatus();
    EXPECT_TRUE(deck.recording);
    EXPECT_EQ(deck.position, 0u);
    EXPECT_GT(deck.length, 7u * deckSampleRate);
    // Three bytes are no WAV file, so the call fails with one message and the recording inserted
    // above stays in the deck.
    EXPECT_FALSE(insertTapeRecording(file("noise.wav", {1, 2, 3})));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "noise.wav: not a RIFF WAV file");
    EXPECT_TRUE(tapeDeckStatus().recording) << "the old tape stays";
}

// The boot program reads the rest of a 44.1 kHz 16-bit stereo recording
// through the deck, as a game's loader would.
TEST_F(RecordingLoader, Z80RoutineReadsTheRecordingThroughTheDeck) {
    const std::size_t size = 300;
    const auto data = testData(size);
    const WaveFormat format{44100, 16, 2, false};
    TapeSignalWriter w(format.sampleRate);
    w.silence(0.1);
    // The boot file is itself the reader: once started, it reads the 300 bytes that follow on the
    // tape and stores them from 0x4000.
    appendFile(w, mzt(0x01, "READER", 0x8000, cassetteReaderProgram(0x4000, size)));
    // The data follows as bare cycles and bytes without a tape header, so only the booted program
    // can read it. A run of 400 cycles of one kind comes first, and one cycle of the other kind
    // closes it.
    w.cycles(false, 400);
    for (uint8_t b : data) w.byte(b);
    w.cycles(true, 1);
    w.silence(0.1);
    const auto path = file("reader.wav", writeWaveFile(w.samples(), format));
    // The same tape has to be read correctly at both clock limits, so the timing of the deck must
    // keep step with the boosted processor.
    for (const uint64_t maxCount : {uint64_t{4000}, uint64_t{2'000'000}}) {
        m->maxClockCount = maxCount;  // 4000: the boost runs at the normal clock
        ASSERT_TRUE(loadFile(path));
        ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
        runSlicesUntilHalt();
        // The comparison covers exactly the 300 bytes of the test data.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), m->mainRam + 0x4000)) << "boost clock " << maxCount;
    }
}

}  // namespace
}  // namespace vexo::test
