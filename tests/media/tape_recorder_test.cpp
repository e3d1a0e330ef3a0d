// Saving to tape: the sense bits a save routine reads first, and a Z80 save
// routine written the way the machine's own ones work (programs/tapesave.asm:
// port C bit 6 selects recording, bit 7 is written with bit set/reset
// commands), whose tape decodes to exactly the file it saved and loads back
// through the port with the machine-style loader.
#include "formats/tape_rendering.h"
#include "machine/machine_context.h"
#include "media_fixture.h"
#include "tape_programs.h"

namespace vexo::test {
namespace {

class TapeRecorder : public MediaFixture {
protected:
    // Runs a program of programs/ from 0000h until it halts.
    void runProgram(const char* name) {
        const auto code = program(name);
        ASSERT_FALSE(code.empty()) << name;
        std::copy(code.begin(), code.end(), m.mainRam);
        mapAllRam(m);
        m.cpu.PC = 0;
        m.cpu.halted.store(0);
        runSlicesUntilHalt(20000);
    }

    // Puts a tape file where tapesave.bin takes it from and runs it.
    uint8_t save(const std::vector<uint8_t>& file, uint16_t load, uint8_t copies) {
        std::copy_n(file.begin(), tapeHeaderSize, m.mainRam + saveHeaderAddress);
        std::copy(file.begin() + tapeHeaderSize, file.end(), m.mainRam + load);
        m.mainRam[saveCopiesAddress] = copies;
        m.mainRam[saveResultAddress] = 0xEE;
        runProgram("tapesave.bin");
        return m.mainRam[saveResultAddress];
    }
};

TEST_F(TapeRecorder, SenseBitsShowTheCassetteAndWhetherItMayBeWritten) {
    struct Case {
        const char* tape;
        uint8_t bits;  // port B bits 5 (no cassette) and 4 (write-protected)
    };
    const std::vector<uint8_t> boot = tapeFile("GAME", 0x0000, {0x76});
    const Case cases[] = {
        {"none", 0x30}, {"a.mzt", 0x10}, {"a.mti", 0x10}, {"blank", 0x00}, {"a.mzt unprotected", 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tape);
        resetTapeDeck(m);
        const std::string tape = c.tape;
        if (tape == "blank") {
            newBlankTape(m);
        } else if (tape == "a.mti") {
            ASSERT_TRUE(insertTapeMedium(m, file("a.mti", {0x10, 0xF0})));
            EXPECT_FALSE(setTapeWriteProtected(m, false)) << "raw samples only play";
        } else if (tape != "none") {
            ASSERT_TRUE(insertTapeMedium(m, file("a.mzt", boot)));
            if (tape.ends_with("unprotected")) {
                EXPECT_TRUE(setTapeWriteProtected(m, false));
            }
        }
        EXPECT_EQ(portIn(m.cpu, 0xE1) & 0x30, c.bits);
    }
}

TEST_F(TapeRecorder, SavedFileDecodesAndLoadsBackThroughThePort) {
    const std::vector<uint8_t> file = tapeFile("SAVED", 0x3000, testData(500));
    for (const uint8_t copies : {2, 1}) {
        SCOPED_TRACE(std::to_string(copies) + " copies");
        newBlankTape(m);
        ASSERT_EQ(save(file, 0x3000, copies), 0) << "written";
        EXPECT_FALSE(tapeDeckStatus(m).playing) << "the motor stopped";
        EXPECT_TRUE(tapeHasUnsavedRecording(m));

        const DeckTapeFiles decoded = deckTapeFiles(tapeOnDeck(m));
        EXPECT_TRUE(decoded.problems.empty()) << decoded.problems.front();
        EXPECT_EQ(decoded.files, 1);
        EXPECT_EQ(decoded.mzt, file) << "the recording decodes to exactly the file saved";

        rewindTape(m);
        std::fill_n(m.mainRam + 0x3000, 500, 0);
        m.mainRam[statusAddress] = 0xEE;
        runProgram("tapeload.bin");
        EXPECT_EQ(m.mainRam[statusAddress], 0) << "both checksums passed";
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + tapeHeaderSize, m.mainRam + headerAddress));
        EXPECT_TRUE(std::equal(file.begin() + tapeHeaderSize, file.end(), m.mainRam + 0x3000));
    }
}

// The machine's write signal as the issue measured it on real software:
// port C bit 7 set with 0Fh and cleared with 0Eh on E3, 667 + 663 T-states
// for a 0 and 1332 + 1320 for a 1, level 0 while idle, bit 6 = 0 selecting
// recording before the motor starts. Played back after Rewind, port B bit 6
// reads what bit 7 wrote, the first half of each cycle as 1, with every edge
// where the write put it (to the resolution of the polling here, 10 T-states).
TEST_F(TapeRecorder, WriteSignalTimingsComeBackThroughThePort) {
    newBlankTape(m);
    m.cpu.totalTStates = 0;
    portOut(m.cpu, 0xE3, 0x0C);   // port C bit 6 = 0: record
    deckPortA2000(m, 0xFB);       // motor on
    std::vector<uint64_t> edges;  // where bit 7 changed
    uint64_t t = 4000;
    const int halves[][2] = {{667, 663}, {1332, 1320}, {667, 663}, {1332, 1320}, {1332, 1320}, {667, 663}};
    for (const auto& h : halves) {
        m.cpu.totalTStates = t;
        portOut(m.cpu, 0xE3, 0x0F);  // bit 7 = 1
        edges.push_back(t);
        t += static_cast<uint64_t>(h[0]);
        m.cpu.totalTStates = t;
        portOut(m.cpu, 0xE3, 0x0E);  // bit 7 = 0
        edges.push_back(t);
        t += static_cast<uint64_t>(h[1]);
    }
    m.cpu.totalTStates = t + 4000;
    portOut(m.cpu, 0xE3, 0x0D);  // bit 6 = 1 before the stop
    deckPortA2000(m, 0xF7);

    rewindTape(m);
    m.cpu.totalTStates = 0;
    deckPortA2000(m, 0xFB);
    std::vector<uint64_t> seen;
    std::vector<uint8_t> halfWay;  // bit 6 in the middle of each written half
    uint8_t last = portIn(m.cpu, 0xE1) & 0x40;
    EXPECT_EQ(last, 0) << "idle: bit 7 was 0";
    std::size_t next = 0;
    for (uint64_t at = 10; at < t; at += 10) {
        m.cpu.totalTStates = at;
        const uint8_t bit = portIn(m.cpu, 0xE1) & 0x40;
        if (bit != last) seen.push_back(at);
        last = bit;
        if (next < edges.size() && at >= edges[next] + 300) {
            halfWay.push_back(bit);
            ++next;
        }
    }
    ASSERT_EQ(seen.size(), edges.size()) << "one edge for each change of bit 7";
    for (std::size_t i = 0; i < edges.size(); ++i) EXPECT_LE(seen[i] - edges[i], 10u) << "edge " << i;
    ASSERT_EQ(halfWay.size(), edges.size());
    for (std::size_t i = 0; i < halfWay.size(); ++i)
        EXPECT_EQ(halfWay[i], i % 2 == 0 ? 0x40 : 0x00) << "half " << i << ": the first half of a cycle reads 1";
}

// A tape put into the deck is the user's archive: write-protected until they
// say otherwise, and then written over from where the head stands.
TEST_F(TapeRecorder, WriteProtectionAndWritingOverATape) {
    const std::vector<uint8_t> old = tapeFile("OLD", 0x3000, testData(40));
    const std::vector<uint8_t> file = tapeFile("NEW", 0x3000, testData(60));
    ASSERT_TRUE(insertTapeMedium(m, this->file("old.mzt", old)));
    EXPECT_EQ(save(file, 0x3000, 2), 1) << "write protect";
    EXPECT_FALSE(tapeHasUnsavedRecording(m));
    EXPECT_EQ(deckTapeFiles(tapeOnDeck(m)).mzt, old);

    ASSERT_TRUE(setTapeWriteProtected(m, false));
    ASSERT_EQ(save(file, 0x3000, 2), 0);
    const DeckTapeFiles decoded = deckTapeFiles(tapeOnDeck(m));
    EXPECT_EQ(decoded.mzt, file) << "the old file was recorded over from the start";
    EXPECT_TRUE(decoded.problems.empty());
}

}  // namespace
}  // namespace vexo::test
