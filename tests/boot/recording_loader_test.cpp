// Cassette recordings in the loader and the deck: booting the first file,
// the tape left behind it, and recordings that must change nothing.
#include "formats/tape_recording.h"
#include "machine/machine_context.h"
#include "media_fixture.h"

namespace vexo::test {
namespace {

using RecordingLoader = MediaFixture;

// A .mzt: header with attribute, name and load address, then the program.
std::vector<uint8_t> mzt(uint8_t attribute, const char* name, uint16_t load, const std::vector<uint8_t>& program) {
    // The load address is passed twice, so execution starts at the first byte of the program. The
    // size field comes from the program itself and cannot disagree with it.
    std::vector<uint8_t> bytes = tapeHeaderBytes(attribute, static_cast<uint16_t>(program.size()), load, load);
    // Fills the 17 name bytes, 1 to 17, with 0Dh before the name is written over their start. BOOT
    // becomes 42 4F 4F 54 and then 0D, which ends the name.
    std::fill(bytes.begin() + 1, bytes.begin() + 18, 0x0D);
    // The loop stops at the end of the C string and not at the end of the field, so a name must
    // have at most 16 characters to keep one 0Dh behind it.
    for (int i = 0; name[i]; ++i) bytes[1 + i] = static_cast<uint8_t>(name[i]);
    bytes.insert(bytes.end(), program.begin(), program.end());
    return bytes;
}

// Header and program are recorded as separate parts, so the bytes passed in must hold at least a
// full header. The silence behind them sets one file apart from the next.
void appendFile(TapeSignalWriter& w, const std::vector<uint8_t>& file) {
    w.file(std::span<const uint8_t>(file).first(tapeHeaderSize),
           std::span<const uint8_t>(file).subspan(tapeHeaderSize));
    w.silence(0.3);
}

// The writer and the wave file use the same sample rate from format. With two different rates the
// pulses would play back at the wrong length.
std::vector<uint8_t> recordingOf(const std::vector<std::vector<uint8_t>>& files, WaveFormat format = {}) {
    TapeSignalWriter w(format.sampleRate);
    w.silence(0.1);
    for (const auto& f : files) appendFile(w, f);
    return writeWaveFile(w.samples(), format);
}

const std::vector<uint8_t> haltWithA42 = {0x3E, 0x42, 0x76};  // LD A,42h ; HALT

TEST_F(RecordingLoader, BootsTheFirstFileAndLeavesTheTapeBehindIt) {
    const auto second = mzt(0x01, "NEXT", 0x1200, {1, 2, 3});
    const auto bytes = recordingOf({mzt(0x01, "BOOT", 0x8000, haltWithA42), second});
    // Decoded separately so that the expected tape positions come from the recording itself and
    // not from fixed numbers.
    const auto decoded = decodeTapeRecording(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->files.size(), 2u);
    // The same bytes are used under three names. The .mti one must be recognised as a recording by
    // its contents, since a plain .mti is taken as raw samples.
    for (const char* name : {"game.wav", "game.mti", "game.WAV"}) {
        SCOPED_TRACE(name);
        // Set again in each pass, because the load before has already cleared it.
        m.mainRam[0x9000] = 0x55;
        m.iplMenuActive = 1;
        const auto path = file(name, bytes);
        ASSERT_TRUE(loadFile(m, path));
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
        EXPECT_EQ(m.mainRam[0x9000], 0) << "reset and cleared";
        EXPECT_EQ(m.iplMenuActive.load(), 0u);
        EXPECT_EQ(std::string(m.currentFile), path);
        const TapeDeckStatus deck = tapeDeckStatus(m);
        EXPECT_TRUE(deck.inserted && deck.recording);
        // The deck shows the bare file name, while currentFile holds the full path.
        EXPECT_EQ(deck.name, name);
        // Seconds are turned into deck samples for the comparison. Two samples of tolerance allow
        // for rounding.
        EXPECT_NEAR(static_cast<double>(deck.position), decoded->files[0].endSeconds * deckSampleRate, 2);
        // The deck has to stand in the gap before NEXT, otherwise a program that goes on reading
        // the tape would miss the start of its second file.
        EXPECT_LT(deck.position, static_cast<std::size_t>(decoded->files[1].startSeconds * deckSampleRate));
        EXPECT_EQ(m.tapeSet.load(), 1u);
        runUntilHalt();
        EXPECT_EQ(m.cpu.A, 0x42) << "the boot program runs from 0x0000";
    }
}

// Each row is refused with one message, but they differ in what happens to the deck: an unreadable
// recording leaves the old tape, while a readable one that cannot boot is inserted.
TEST_F(RecordingLoader, RecordingsThatCannotBootChangeNothing) {
    TapeSignalWriter plain(44100);
    plain.silence(0.5);
    const auto header = mzt(0x01, "BOOT", 0x8000, haltWithA42);
    // Both header copies lose 20 ms; where they lie comes from a clean decode.
    TapeSignalWriter damaged(44100);
    damaged.silence(0.1);
    appendFile(damaged, header);
    std::vector<float> samples = damaged.samples();
    // Decoded before the damage is done, so the header's position is known exactly and can be used
    // both to place the gaps and to build the expected message.
    const auto clean = decodeTapeSignal(WaveSignal{44100, samples});
    ASSERT_EQ(clean.files.size(), 1u);
    const double mark = clean.files[0].headerBlock.seconds;
    // The header is recorded twice, and the two offsets put one gap into each copy. At 44100
    // samples a second, 882 samples are 20 ms. Damaging just one copy would not produce the
    // failure in both copies that the message names.
    for (const double at : {mark + 0.1, mark + 0.8})
        std::fill_n(samples.begin() + static_cast<long>(at * 44100), 882, 0.0f);
    auto nonPcm = writeWaveFile(plain.samples(), WaveFormat{});
    // Byte 20 is the low byte of the format tag in the WAV header. 0x55 is 85, the number the
    // expected message gives.
    nonPcm[20] = 0x55;
    char failedAt[80];
    // The time is formatted from the measured mark, so the text follows the tape writer's timing
    // if that changes.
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
         "basic.wav: \"LISTING\" is BASIC text; name a BASIC interpreter first", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row for basic.wav leaves a new tape in the deck, so every pass starts by clearing
        // it.
        resetTapeDeck(m);
        // The old tape is made of raw samples, not a recording. That lets deck.recording tell
        // below which of the two tapes is in the deck.
        ASSERT_TRUE(loadFile(m, file("old.mti", {0x10, 0x20})));
        m.mainRam[0x100] = 0x5A;
        // Set after the old tape is loaded, because loading a .mti releases the hold. Still
        // finding 1 afterwards shows that a refused file does not release it.
        m.processorHeld = 1;
        m.iplMenuActive = 1;
        m.cpu.pendingRequests.store(0);
        host.messages.clear();
        const std::string before = m.currentFile;
        EXPECT_EQ(loadFileChecked(m, file(c.name, c.bytes)), LoadResult::refused);
        ASSERT_EQ(host.messages.size(), 1u);
        // Only the beginning is compared, so a message may carry further detail behind it.
        EXPECT_TRUE(host.messages[0].text.starts_with(c.message)) << host.messages[0].text;
        EXPECT_EQ(host.messages[0].caption, "Prog");
        EXPECT_EQ(m.mainRam[0x100], 0x5A);
        EXPECT_EQ(m.cpu.pendingRequests.load(), 0u) << "no reset";
        EXPECT_EQ(m.processorHeld.load(), 1u);
        EXPECT_EQ(m.iplMenuActive.load(), 1u);
        EXPECT_EQ(std::string(m.currentFile), before);
        const TapeDeckStatus deck = tapeDeckStatus(m);
        EXPECT_TRUE(deck.inserted);
        EXPECT_EQ(deck.recording, c.tapeAtStart) << "a failed recording keeps the old tape";
        if (c.tapeAtStart) {
            EXPECT_EQ(deck.position, 0u);
        }
    }
}

TEST_F(RecordingLoader, InsertingARecordingKeepsTheMachineRunning) {
    m.mainRam[0x100] = 0x5A;
    m.cpu.pendingRequests.store(0);
    const auto path = file("tape.wav", recordingOf({mzt(0x01, "BOOT", 0x8000, haltWithA42)}));
    // This puts the tape in without booting from it, so the deck stands at 0 and not behind the
    // first file as it does after loadFile.
    ASSERT_TRUE(insertTapeRecording(m, path));
    EXPECT_EQ(m.mainRam[0x100], 0x5A);
    EXPECT_EQ(m.cpu.pendingRequests.load(), 0u);
    const TapeDeckStatus deck = tapeDeckStatus(m);
    EXPECT_TRUE(deck.recording);
    EXPECT_EQ(deck.position, 0u);
    // Even a program of three bytes takes more than seven seconds of tape, so the length here is
    // that of the whole signal and not of the data.
    EXPECT_GT(deck.length, 7u * deckSampleRate);
    EXPECT_FALSE(insertTapeRecording(m, file("noise.wav", {1, 2, 3})));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "noise.wav: not a RIFF WAV file");
    EXPECT_TRUE(tapeDeckStatus(m).recording) << "the old tape stays";
}

// A tape whose first file is BASIC text boots the interpreter named, puts the
// program's tape in the deck at its start and asks for LOAD and RUN; the
// interpreter's own tape may be a recording or a tape file.
TEST_F(RecordingLoader, BasicProgramTapeBootsTheInterpreterFirst) {
    // Attribute 02 marks BASIC text, which cannot be started by itself; the interpreter below has
    // 01, machine code.
    const auto program = mzt(0x02, "LISTING", 0x6000, {0x10, 0x20, 0x30});
    const auto interpreter = mzt(0x01, "BASIC", 0x0000, haltWithA42);
    struct Case {
        const char* programName;
        std::vector<uint8_t> programBytes;
        const char* interpreterName;
        std::vector<uint8_t> interpreterBytes;
    } cases[] = {
        {"prog.wav", recordingOf({program}), "basic.mzt", interpreter},
        {"prog.mzt", program, "basic.wav", recordingOf({interpreter})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programName);
        host.messages.clear();
        const auto programPath = file(c.programName, c.programBytes);
        setBasicInterpreter(m, "");
        EXPECT_EQ(loadFileChecked(m, programPath), LoadResult::refused);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].text.find("name a BASIC interpreter first"), std::string::npos);
        // A refused program must not leave the started note behind, or the user would be asked for
        // LOAD and RUN with no interpreter running.
        EXPECT_FALSE(takeBasicProgramStarted(m));

        host.messages.clear();
        setBasicInterpreter(m, file(c.interpreterName, c.interpreterBytes));
        ASSERT_EQ(loadFileChecked(m, programPath), LoadResult::loaded);
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
        EXPECT_TRUE(takeBasicProgramStarted(m));
        // Taking the note also clears it, so the second call has to return false.
        EXPECT_FALSE(takeBasicProgramStarted(m)) << "told once";
        const TapeDeckStatus deck = tapeDeckStatus(m);
        // The deck is stopped because the interpreter must be running before it can read the
        // program. A .mzt also counts as a recording here.
        EXPECT_TRUE(deck.inserted && deck.recording && !deck.playing);
        EXPECT_EQ(deck.position, 0u) << "the program's tape at its start";
        // The tape left in the deck is the program's, although the interpreter was the file that
        // booted.
        EXPECT_EQ(deck.name, c.programName);
        ASSERT_EQ(deck.contents.size(), 1u);
        EXPECT_NE(deck.contents[0].find("\"LISTING\"  attribute 02"), std::string::npos) << deck.contents[0];
        runUntilHalt();
        EXPECT_EQ(m.cpu.A, 0x42) << "the interpreter runs";
    }
    // An interpreter whose own first file is BASIC text cannot start anything.
    host.messages.clear();
    // The BASIC program is named as its own interpreter, which must end in a refusal and not in
    // another search for an interpreter.
    setBasicInterpreter(m, file("notbasic.wav", recordingOf({program})));
    EXPECT_EQ(loadFileChecked(m, file("prog.wav", recordingOf({program}))), LoadResult::refused);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(host.messages[0].text.find("not a BASIC interpreter that boots"), std::string::npos);
    setBasicInterpreter(m, "");
}

// Every kind of tape goes into the deck as it is, at its start, without a
// reset and with the deck stopped; what cannot be a tape keeps the old one.
TEST_F(RecordingLoader, TapesOfEveryKindGoIntoTheDeck) {
    const auto boot = mzt(0x01, "GAME", 0x0000, haltWithA42);
    std::vector<uint8_t> mtw = boot;
    // Three wave samples behind the program turn the tape file into a .mtw.
    mtw.insert(mtw.end(), {0x10, 0xF0, 0x10});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // True when the deck plays the tape as a recording, false when it plays raw samples.
        bool recording;
    } cases[] = {
        {"a.wav", recordingOf({boot}), true},
        {"a.mzt", boot, true},  // played as the standard recording of its files
        {"a.mtw", mtw, false},
        {"a.mti", {0x10, 0xF0, 0x10, 0xF0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTapeDeck(m);
        m.mainRam[0x100] = 0x5A;
        m.cpu.pendingRequests.store(0);
        // 0xFB has only bit 2 clear. Starting the deck first gives the check for a stopped deck
        // something to prove.
        deckPortA2000(m, 0xFB);  // a playing deck stops for the new tape
        ASSERT_TRUE(insertTapeMedium(m, file(c.name, c.bytes))) << host.messages.back().text;
        const TapeDeckStatus deck = tapeDeckStatus(m);
        EXPECT_TRUE(deck.inserted);
        EXPECT_FALSE(deck.playing);
        EXPECT_EQ(deck.recording, c.recording);
        EXPECT_EQ(deck.position, 0u);
        EXPECT_EQ(m.mainRam[0x100], 0x5A);
        EXPECT_EQ(m.cpu.pendingRequests.load(), 0u) << "no reset";
    }
    // The last row's tape is still in the deck after the loop, so this sample comes from a.mti.
    // Adding a row behind it would change what is read here.
    uint8_t sample = 0;
    ASSERT_EQ(readTapeSamples(m, &sample, 1), 1);
    EXPECT_EQ(sample, 0x10) << "a direct tape image plays from its first byte";

    host.messages.clear();
    EXPECT_FALSE(insertTapeMedium(m, file("a.d88", {1, 2, 3})));
    EXPECT_FALSE(insertTapeMedium(m, dir.string() + "/missing.wav"));
    // One message for each of the two refusals: a file that is no kind of tape, and a tape name
    // with no file behind it.
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_TRUE(tapeDeckStatus(m).inserted) << "the old tape stays";

    // Rewind takes a tape back to its start; Eject takes it out.
    readTapeSamples(m, &sample, 1);
    // The samples read before have moved the deck away from 0, so the rewind has something to
    // undo.
    rewindTape(m);
    EXPECT_EQ(tapeDeckStatus(m).position, 0u);
    // Rewinding kept the tape in the deck; only ejecting makes it report that none is inserted.
    ejectTape(m);
    EXPECT_FALSE(tapeDeckStatus(m).inserted);
}

}  // namespace
}  // namespace vexo::test
