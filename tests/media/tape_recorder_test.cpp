// Saving to tape: the sense bits a save routine reads first, and a Z80 save
// routine written the way the machine's own ones work (programs/tapesave.asm:
// port C bit 6 selects recording, bit 7 is written with bit set/reset
// commands), whose tape decodes to exactly the file it saved and loads back
// through the port with the machine-style loader.
#include "formats/tape_rendering.h"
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
        std::copy(code.begin(), code.end(), m->mainRam);
        mapAllRam();
        cpu.PC = 0;
        cpu.halted.store(0);
        runSlicesUntilHalt(20000);
    }

    // Puts a tape file where tapesave.bin takes it from and runs it.
    uint8_t save(const std::vector<uint8_t>& file, uint16_t load, uint8_t copies) {
        std::copy_n(file.begin(), tapeHeaderSize, m->mainRam + saveHeaderAddress);
        std::copy(file.begin() + tapeHeaderSize, file.end(), m->mainRam + load);
        m->mainRam[saveCopiesAddress] = copies;
        m->mainRam[saveResultAddress] = 0xEE;
        runProgram("tapesave.bin");
        return m->mainRam[saveResultAddress];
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
        resetTapeDeck();
        const std::string tape = c.tape;
        if (tape == "blank") {
            newBlankTape();
        } else if (tape == "a.mti") {
            ASSERT_TRUE(insertTapeMedium(file("a.mti", {0x10, 0xF0})));
            EXPECT_FALSE(setTapeWriteProtected(false)) << "raw samples only play";
        } else if (tape != "none") {
            ASSERT_TRUE(insertTapeMedium(file("a.mzt", boot)));
            if (tape.ends_with("unprotected")) {
                EXPECT_TRUE(setTapeWriteProtected(false));
            }
        }
        EXPECT_EQ(portIn(0xE1) & 0x30, c.bits);
    }
}

TEST_F(TapeRecorder, SavedFileDecodesAndLoadsBackThroughThePort) {
    const std::vector<uint8_t> file = tapeFile("SAVED", 0x3000, testData(500));
    for (const uint8_t copies : {2, 1}) {
        SCOPED_TRACE(std::to_string(copies) + " copies");
        newBlankTape();
        ASSERT_EQ(save(file, 0x3000, copies), 0) << "written";
        EXPECT_FALSE(tapeDeckStatus().playing) << "the motor stopped";
        EXPECT_TRUE(tapeHasUnsavedRecording());

        const DeckTapeFiles decoded = deckTapeFiles(tapeOnDeck());
        EXPECT_TRUE(decoded.problems.empty()) << decoded.problems.front();
        EXPECT_EQ(decoded.files, 1);
        EXPECT_EQ(decoded.mzt, file) << "the recording decodes to exactly the file saved";

        rewindTape();
        std::fill_n(m->mainRam + 0x3000, 500, 0);
        m->mainRam[statusAddress] = 0xEE;
        runProgram("tapeload.bin");
        EXPECT_EQ(m->mainRam[statusAddress], 0) << "both checksums passed";
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + tapeHeaderSize, m->mainRam + headerAddress));
        EXPECT_TRUE(std::equal(file.begin() + tapeHeaderSize, file.end(), m->mainRam + 0x3000));
    }
}

// A tape put into the deck is the user's archive: write-protected until they
// say otherwise, and then written over from where the head stands.
TEST_F(TapeRecorder, WriteProtectionAndWritingOverATape) {
    const std::vector<uint8_t> old = tapeFile("OLD", 0x3000, testData(40));
    const std::vector<uint8_t> file = tapeFile("NEW", 0x3000, testData(60));
    ASSERT_TRUE(insertTapeMedium(this->file("old.mzt", old)));
    EXPECT_EQ(save(file, 0x3000, 2), 1) << "write protect";
    EXPECT_FALSE(tapeHasUnsavedRecording());
    EXPECT_EQ(deckTapeFiles(tapeOnDeck()).mzt, old);

    ASSERT_TRUE(setTapeWriteProtected(false));
    ASSERT_EQ(save(file, 0x3000, 2), 0);
    const DeckTapeFiles decoded = deckTapeFiles(tapeOnDeck());
    EXPECT_EQ(decoded.mzt, file) << "the old file was recorded over from the start";
    EXPECT_TRUE(decoded.problems.empty());
}

}  // namespace
}  // namespace vexo::test
