// loadFile: the hold/reset/install/start sequence and the per-kind loaders.
#include "disk_helpers.h"
#include "formats/disk_layout.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "media_fixture.h"
#include "snapshot/snapshot_file.h"
#include "snapshot/snapshot_format.h"

namespace vexo::test {
namespace {

using Loader = MediaFixture;

// Taking head by value gives the function its own copy to grow, so the caller's header vector is
// unchanged. The tests use it to put a program, and sometimes wave samples, straight behind a tape
// header.
std::vector<uint8_t> withTail(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The state the load should change is given a wrong value first, so that the checks below cannot
// pass on values a fresh fixture already had.
TEST_F(Loader, MemoryImageResetsClearsLoadsAndStarts) {
    m.mainRam[0x9000] = 0x55;
    m.textVram[5] = 'X';
    m.processorHeld = 1;
    m.iplMenuActive = 1;
    m.tapePitch = 90;
    // Emptied here so that the reset bit seen after the load can only have been set by loadFile.
    m.cpu.pendingRequests.store(0);
    // The image is LD A,42h and HALT. A memory image goes in at address 0, so running from there
    // has to stop with 42h in A.
    const std::string path = file("game.dat", {0x3E, 0x42, 0x76});

    ASSERT_TRUE(loadFile(m, path));

    EXPECT_EQ(m.mainRam[0], 0x3E);
    EXPECT_EQ(m.mainRam[2], 0x76);
    EXPECT_EQ(m.mainRam[0x9000], 0) << "main RAM cleared first";
    EXPECT_EQ(m.textVram[5], 0) << "video memory cleared";
    EXPECT_EQ(m.processorHeld.load(), 0u);
    EXPECT_EQ(m.iplMenuActive.load(), 0u);
    EXPECT_EQ(m.tapePitch.load(), 60u);
    EXPECT_EQ(std::string(m.currentFile), path);
    // Masked to the one bit, because other requests may be pending at the same time and do not
    // matter here.
    EXPECT_TRUE(m.cpu.pendingRequests.load() & requestResetBit);
    EXPECT_TRUE(host.sleeps.empty()) << "the load never sleeps";
    EXPECT_EQ(m.cpu.tStatesPerTick.load(), 40000);
    runUntilHalt();
    EXPECT_EQ(m.cpu.A, 0x42);
}

// The mixed-case name matters: .mzt and .MZT are both accepted elsewhere in these tests, .Mzt is
// not. A file taken for a tape with only two bytes would report a truncated header, so the empty
// message list also shows that the name itself was turned away.
TEST_F(Loader, UnrecognisedOrMissingFilesChangeNothing) {
    m.mainRam[0] = 0x77;
    for (const std::string& path : {file("GAME.Mzt", {1, 2}), file("archive.tar", {1}), (dir / "none.dat").string(),
                                    dir.string() + "/folder.dat"}) {
        // The directory is made just before its own pass, so this path exists and has a known
        // extension but is not a readable file, unlike none.dat, which does not exist.
        if (path.ends_with("folder.dat")) std::filesystem::create_directory(path);
        EXPECT_FALSE(loadFile(m, path)) << path;
    }
    EXPECT_EQ(m.mainRam[0], 0x77);
    EXPECT_EQ(m.currentFile[0], 0);
    EXPECT_TRUE(host.messages.empty());
}

// Attribute, load address and execution address together decide where a program lands and whether
// a jump to it is written at address 0.
TEST_F(Loader, TapeFilePlacement) {
    struct Case {
        uint8_t attribute;
        uint16_t load, exec;
        // Address where the first program byte must appear, which differs from the load address
        // when the attribute is not 01.
        uint16_t expectAt;
        // True when a JP to the execution address is expected at addresses 0 to 2.
        bool jump;
    };
    const Case cases[] = {
        {0x01, 0x0000, 0x0000, 0x0000, false},  // load 0: as ever
        {0x05, 0x1200, 0x1200, 0x0000, false},  // not machine code: at 0
        {0x01, 0x1200, 0x1234, 0x1200, true},   // monitor program: load and exec addresses
        {0x01, 0x1200, 0x0000, 0x1200, false},  // no execution address: starts at 0
    };
    for (const Case& c : cases) {
        // Four different bytes, of which the first and last are checked. For a load at 0x1200 they
        // must be at 0x1200 and 0x1203, which pins both the start and the length.
        const std::vector<uint8_t> program = {0xAA, 0xBB, 0xCC, 0xDD};
        const auto path = file("prog.mzt", withTail(tapeHeaderBytes(c.attribute, 4, c.load, c.exec), program));
        ASSERT_TRUE(loadFile(m, path));
        EXPECT_EQ(m.mainRam[c.expectAt], 0xAA) << int(c.attribute) << " " << c.load;
        EXPECT_EQ(m.mainRam[c.expectAt + 3], 0xDD);
        // C3 is the Z80's JP opcode and its operand is stored low byte first, so execution address
        // 0x1234 gives C3 34 12.
        if (c.jump) {
            EXPECT_EQ(m.mainRam[0], 0xC3);
            EXPECT_EQ(m.mainRam[1], c.exec & 0xFF);
            EXPECT_EQ(m.mainRam[2], c.exec >> 8);
        } else if (c.expectAt != 0) {
            // Without a jump, address 0 keeps the zero from the clearing. Zero is NOP, so the
            // processor walks up from 0 through the empty memory until it reaches the program at
            // 0x1200.
            EXPECT_EQ(m.mainRam[0], 0);
        }
    }
}

TEST_F(Loader, MonitorProgramRunsFromItsExecutionAddress) {
    // Loaded at 0x3000; execution starts at 0x3002 (LD A,99h; HALT), skipping LD A,11h.
    const std::vector<uint8_t> program = {0x3E, 0x11, 0x3E, 0x99, 0x76};
    // Load address 0x3000 and execution address 0x3002 differ on purpose: the bytes go to the
    // first, while the jump at address 0 must name the second, as C3 02 30.
    const auto path = file("mon.mzt", withTail(tapeHeaderBytes(0x01, 5, 0x3000, 0x3002), program));
    ASSERT_TRUE(loadFile(m, path));
    runUntilHalt();
    EXPECT_EQ(m.cpu.A, 0x99);
}

// The size in the header decides how much is loaded, not the length of the file. Here it is 0 with
// two bytes following, and those extra bytes are neither loaded nor reported.
TEST_F(Loader, TapeFileSizeZeroLoadsNothingAndStillStarts) {
    m.mainRam[0x10] = 0x12;
    const auto path = file("empty.MZT", withTail(tapeHeaderBytes(0, 0, 0, 0), {0x55, 0x66}));
    ASSERT_TRUE(loadFile(m, path));
    EXPECT_EQ(m.mainRam[0], 0);
    // The value put here beforehand is gone, so memory was cleared although there was nothing to
    // load.
    EXPECT_EQ(m.mainRam[0x10], 0);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    EXPECT_TRUE(host.messages.empty());
}

// A short or oversized program still starts with the bytes that could be placed, plus a message. A
// short header is refused, because without it neither size nor addresses are known.
TEST_F(Loader, TruncatedTapeFilesLoadWhatIsThereWithAMessage) {
    // The header promises 100 bytes and the file holds 3, the two numbers the message must show.
    const auto shortProgram = file("short.mzt", withTail(tapeHeaderBytes(0, 100, 0, 0), {1, 2, 3}));
    ASSERT_TRUE(loadFile(m, shortProgram));
    EXPECT_EQ(m.mainRam[2], 3);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Prog");
    EXPECT_EQ(host.messages[0].text, "MZT file ends early: 3 of 100 program bytes loaded");

    const auto shortHeader = file("head.mzt", {1, 2, 3});
    EXPECT_EQ(loadFileChecked(m, shortHeader), LoadResult::refused);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, "MZT file unusable: tape header truncated: 3 of 128 bytes");
    // The 3 is left from the load before, so a refusal comes ahead of any clearing of memory.
    EXPECT_EQ(m.mainRam[2], 3) << "the machine is left as it was";

    // From 0xFFFC only four of the eight bytes fit, at 0xFFFC to 0xFFFF. If the rest wrapped, they
    // would land on addresses 0 to 3. The jump for attribute 01 already fills 0 to 2, which leaves
    // address 3 as the place to look for a wrapped byte.
    const auto tooHigh = file("high.mzt", withTail(tapeHeaderBytes(1, 8, 0xFFFC, 0xFFFC), std::vector<uint8_t>(8, 9)));
    ASSERT_TRUE(loadFile(m, tooHigh));
    EXPECT_EQ(m.mainRam[0xFFFF], 9);
    EXPECT_EQ(m.mainRam[3], 0) << "never wraps onto low memory";
    EXPECT_EQ(host.messages.back().text, "MZT program does not fit below 0x10000: 4 of 8 bytes loaded");
}

TEST_F(Loader, IntelHexRecordsGoToTheirAddresses) {
    // Each record is a byte count, a four-digit address, a type, the data and a checksum. The
    // checksum does not decide what is loaded: the bytes of the first record add up to 45h, which
    // calls for BB, yet the record ending in 7B is loaded and not counted as damaged.
    const std::string text =
        "garbage\n"
        ":0210000011227B\n"  // data at 1000
        ":02000004AABB00\n"  // type 04: data stored at its address field
        ":0100200033AC\n"    // out of order: 0020
        ":02FFFF00445500\n"  // runs past FFFF: wraps to 0000
        ":02300000ZZ0000\n"  // non-hex digit: skipped
        ":00000001FF\n"
        ":0140000099FF\n";  // after the end record: ignored
    const auto path = file("prog.hex", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(loadFile(m, path));
    EXPECT_EQ(m.mainRam[0x1000], 0x11);
    EXPECT_EQ(m.mainRam[0x1001], 0x22);
    // The type 04 record stored AA here first and the wrapping record came later in the file, so
    // its 55 replaces it. Records take effect in file order.
    EXPECT_EQ(m.mainRam[0x0000], 0x55) << "wrapped at 64 KB";
    EXPECT_EQ(m.mainRam[0xFFFF], 0x44);
    EXPECT_EQ(m.mainRam[0x0001], 0xBB);
    EXPECT_EQ(m.mainRam[0x0020], 0x33);
    EXPECT_EQ(m.mainRam[0x3000], 0x00);
    EXPECT_EQ(m.mainRam[0x4000], 0x00);
    // A single message sums up the whole file. Its count of 1 is the record with ZZ; the garbage
    // line without a colon and the record behind the end record are not counted.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Prog");
    EXPECT_TRUE(host.messages[0].text.starts_with("HEX file: 1 damaged record(s) not loaded")) << host.messages[0].text;
}

// Unlike the program kinds, this file goes into the deck and leaves memory and processor state
// alone, apart from releasing the hold.
TEST_F(Loader, DirectTapeImageOnlyInsertsTheTape) {
    m.mainRam[0x100] = 0x5A;
    m.processorHeld = 1;
    m.cpu.pendingRequests.store(0);
    // A first byte of 0x36 marks the next two as settings, here pitch 80 and threshold 200.
    const auto path = file("tape.mti", {0x36, 80, 200, 0x10, 0x20});
    ASSERT_TRUE(loadFile(m, path));
    EXPECT_TRUE(tapeInserted(m));
    EXPECT_EQ(m.tapePitch.load(), 80u);
    EXPECT_EQ(m.tapeThreshold.load(), 200u);
    EXPECT_EQ(m.mainRam[0x100], 0x5A) << "no reset, no clearing";
    EXPECT_EQ(m.cpu.pendingRequests.load(), 0u);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    uint8_t samples[8] = {};
    // Eight samples are asked for and five returned, so the return value is the number really
    // read.
    EXPECT_EQ(readTapeSamples(m, samples, 8), 5) << "the settings bytes play as samples too";
    EXPECT_EQ(samples[0], 0x36);
    EXPECT_EQ(samples[4], 0x20);

    // Without the mark the defaults come back.
    ASSERT_TRUE(loadFile(m, file("plain.MTI", {0x00, 80, 200})));
    // The second file has the same 80 and 200 behind a first byte of 0. Getting 60 and 138 shows
    // that those bytes were not taken as settings and that the values of the previous tape do not
    // linger.
    EXPECT_EQ(m.tapePitch.load(), 60u);
    EXPECT_EQ(m.tapeThreshold.load(), 138u);
}

TEST_F(Loader, TapeFileWithWaveSetsTheDeckBehindTheProgram) {
    // The program size of 3 is also the dividing line: the first three bytes behind the header go
    // to memory and whatever follows becomes the tape.
    std::vector<uint8_t> header = tapeHeaderBytes(0, 3, 0, 0);
    // The same mark, pitch and threshold as at the start of a .mti file, but held inside the
    // header at 0x20 to 0x22.
    header[0x20] = 0x36;
    header[0x21] = 70;
    header[0x22] = 150;
    const auto path = file("game.mtw", withTail(header, {0x01, 0x02, 0x03, 0xE0, 0xE1}));
    ASSERT_TRUE(loadFile(m, path));
    EXPECT_EQ(m.mainRam[2], 0x03);
    EXPECT_EQ(m.tapePitch.load(), 70u);
    EXPECT_EQ(m.tapeThreshold.load(), 150u);
    ASSERT_TRUE(tapeInserted(m));
    uint8_t samples[4] = {};
    // Two samples, not five: the program bytes are not part of the tape, and the deck starts at
    // E0.
    ASSERT_EQ(readTapeSamples(m, samples, 4), 2);
    EXPECT_EQ(samples[0], 0xE0);
    EXPECT_EQ(samples[1], 0xE1);

    // A program file removes the tape; a failed tape load keeps it.
    ASSERT_TRUE(loadFile(m, path));
    ASSERT_TRUE(loadFile(m, file("x.dat", {0})));
    EXPECT_FALSE(tapeInserted(m));
}

// A snapshot goes through the snapshot reader, which removes the tape.
TEST_F(Loader, SnapshotGoesThroughTheSnapshotReaderAndRemovesTheTape) {
    // The snapshot is built before the tape goes in, so the tape seen missing at the end was taken
    // out by loading it.
    const auto path = file("state.vexo", buildSnapshot(m));
    ASSERT_TRUE(loadFile(m, file("t.mti", {1, 2, 3})));
    ASSERT_TRUE(tapeInserted(m));
    ASSERT_TRUE(loadFile(m, path));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(tapeInserted(m));
    EXPECT_EQ(m.processorHeld.load(), 0u);
}

// A file that cannot be used is read and checked before anything is
// touched: one message, and the running machine, its drives and its tape
// stay as they were.
TEST_F(Loader, UnusableFilesLeaveTheRunningMachineAsItWas) {
    // A bootable disk that writes GOOD to text memory, which gives each pass a visible sign that
    // the machine was left alone.
    const auto good = file("good.d88", masterDisk(textWriterProgram("GOOD")).d88());
    const auto other = file("other.2D", masterDisk({0x76}).raw());
    std::vector<uint8_t> tooLarge = masterDisk({0x76}).raw();
    // One byte beyond the limit, the smallest size that has to be refused.
    tooLarge.resize(diskImageLimit + 1, 0xE5);
    std::vector<uint8_t> cutSnapshot = buildSnapshot(m);
    cutSnapshot.resize(100);  // inside the processor image
    const struct {
        const char* name;
        std::string path;
        // Left empty where the wording is not fixed by this test; the number of messages is
        // checked all the same.
        std::string message;
    } cases[] = {
        {"10-byte D88", file("bad.d88", std::vector<uint8_t>(10, 0x41)),
         "Disk image \"" + (dir / "bad.d88").string() +
             "\" cannot be used: D88 header truncated: 10 bytes, the track table needs 368"},
        {"larger than a drive", file("big.2D", tooLarge),
         "Disk image \"" + (dir / "big.2D").string() + "\" is larger than a drive holds (4 MB); it was not inserted"},
        {"not a master diskette", file("data.2D", std::vector<uint8_t>(8192, 0xFF)), "This diskette is not master."},
        {"tape header cut short", file("head.mzt", {1, 2, 3}),
         "MZT file unusable: tape header truncated: 3 of 128 bytes"},
        {"wave tape header cut short", file("head.mtw", {1, 2}), ""},
        {"no snapshot", file("junk.vexo", std::vector<uint8_t>(40, 0x20)), snapshotBadHeaderText},
        {"snapshot without its records", file("cut.vexo", cutSnapshot), snapshotTooShortText},
        {"empty memory image", file("empty.dat", {}), "DAT file is empty: " + (dir / "empty.dat").string()},
        {"hex without a usable record", file("junk.hex", {':', 'Z', 'Z', '\n'}), ""},
    };
    // The whole running state is built again for each row, so one refusal that did damage cannot
    // hide or cause a failure in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The demo runs: a disk in drives 1 and 2, a tape, a program in memory.
        ASSERT_TRUE(loadFile(m, good));
        ASSERT_TRUE(insertDisk(m, 1, other, false));
        ASSERT_TRUE(loadFile(m, file("t.mti", {1, 2, 3})));
        // Running to HALT settles the screen and PC, and lets the processor take the reset request
        // raised by the earlier load. Otherwise the check for no reset below would find that old
        // request.
        runUntilHalt();
        ASSERT_EQ(textAt(0, 4), "GOOD");
        // A full copy, since the later comparison needs the old contents and not a view of the
        // live memory.
        const std::vector<uint8_t> ram(m.mainRam, m.mainRam + mainRamSize);
        const std::string current = m.currentFile;
        const uint16_t pc = m.cpu.PC;
        // Emptied after the preparation, so the one message counted below belongs to the refused
        // file.
        host.messages.clear();

        EXPECT_EQ(loadFileChecked(m, c.path), LoadResult::refused);
        ASSERT_EQ(host.messages.size(), 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(host.messages[0].text, c.message);
        }
        EXPECT_EQ(std::vector<uint8_t>(m.mainRam, m.mainRam + mainRamSize), ram);
        EXPECT_EQ(textAt(0, 4), "GOOD");
        EXPECT_EQ(m.cpu.PC, pc);
        // Only the reset bit is looked at, because a refusal must not restart the program that is
        // running.
        EXPECT_EQ(m.cpu.pendingRequests.load() & requestResetBit, 0u) << "no reset";
        EXPECT_EQ(m.processorHeld.load(), 0u);
        EXPECT_EQ(std::string(m.currentFile), current);
        // Both drives are compared by path, so swapping or ejecting a disk before the new file was
        // checked would show up here.
        EXPECT_EQ(driveImagePath(m, 0), good);
        EXPECT_EQ(driveImagePath(m, 1), other);
        EXPECT_TRUE(tapeInserted(m));
    }
}

TEST_F(Loader, DialogsUseTheirTitlesAndFilters) {
    std::string path;
    // One answer is used for each dialog, in order. The second stands for a cancelled dialog,
    // where the function returns false.
    host.dialogAnswers = {"a.mzt", "", "c.vexo"};
    EXPECT_TRUE(chooseTapeFile(m, path));
    EXPECT_EQ(path, "a.mzt");
    EXPECT_FALSE(chooseDiskFile(m, path));
    EXPECT_TRUE(chooseSnapshotFile(m, path));
    ASSERT_EQ(host.dialogs.size(), 3u);
    EXPECT_EQ(host.dialogs[0].title, "MZ-2000 TAPE File");
    // Titles, labels and patterns are compared exactly, including their upper and lower case.
    // Recordings and direct tape images share one entry with two patterns.
    EXPECT_EQ(host.dialogs[0].filters, (std::vector<FileFilter>{{"memory DATa(*.dat)", "*.dat"},
                                                                {"MZ Tape(*.mzt)", "*.mzt"},
                                                                {"Mz Tape with Wave(*.mtw)", "*.mtw"},
                                                                {"Intel Hex(*.hex)", "*.hex"},
                                                                {"Tape Recording(*.wav *.mti)", "*.wav;*.mti"}}));
    EXPECT_EQ(host.dialogs[1].title, "MZ-2000 FD File");
    EXPECT_EQ(host.dialogs[1].filters,
              (std::vector<FileFilter>{{"Disk Image(*.d88 *.D20)", "*.d88;*.D20"}, {"Disk Image 2D(*.2D)", "*.2D"}}));
    EXPECT_EQ(host.dialogs[2].title, "MZ-2000 State Save File");
    EXPECT_EQ(host.dialogs[2].filters, (std::vector<FileFilter>{{"State Save Data(*.vexo)", "*.vexo"}}));
    // The default extension is the same for all three, even where the filters do not offer *.dat.
    for (const auto& d : host.dialogs) EXPECT_EQ(d.defaultExtension, "dat");
}

TEST_F(Loader, Mz80bModeIsReinstalled) {
    // Chosen before the load, because the reset inside the load must install this mode's port
    // values and keep the mode itself.
    m.machineMode = modeMz80b;
    ASSERT_TRUE(loadFile(m, file("p.dat", {0x76})));
    EXPECT_EQ(m.ioLatches->latchE0, 0x18) << "MZ-80B port defaults";
    EXPECT_EQ(m.machineMode.load(), modeMz80b);
}

// A program maps text memory as real software does, reading port E8,
// keeping its low bits and setting bits 7 and 6 (the latch already holds
// 1,1 after a reset), then writes its title. Started from a tape file and
// from a master disk, it shows the same text.
TEST_F(Loader, ProgramMappingTextByReadingPortE8ShowsItsTitleFromTapeAndDisk) {
    const std::string title = "VEXO TITLE";
    // Written without knowing where the title will be: the operand of LD HL is left at 0 and
    // filled in once the code's length is known.
    std::vector<uint8_t> program = {
        0xDB, 0xE8,  // IN A,(E8h)
        0xE6, 0x3F,  // AND 3Fh
        0xF6, 0xC0,  // OR C0h
        0xD3, 0xE8,  // OUT (E8h),A
        0x21, 0x00,
        0x00,  // LD HL,title (set below)
        0x11, 0x00,
        0xD0,  // LD DE,D000h
        0x01, static_cast<uint8_t>(title.size()),
        0x00,        // LD BC,length
        0xED, 0xB0,  // LDIR
        0x76,        // HALT
    };
    // Byte 9 is the low half of the LD HL operand. The code is 20 bytes long, so HL becomes 0014h.
    // This has to happen before the title is appended, while the size still equals the title's
    // offset, and it holds because the program is loaded at address 0.
    program[9] = static_cast<uint8_t>(program.size());  // the title follows the code
    program.insert(program.end(), title.begin(), title.end());
    const auto tape =
        file("title.mzt", withTail(tapeHeaderBytes(0x01, static_cast<uint16_t>(program.size()), 0, 0), program));
    const auto disk = file("title.d88", masterDisk(program).d88());
    for (const std::string& path : {tape, disk}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(loadFile(m, path));
        runUntilHalt();
        // The same text is expected from both media, although one start goes through the tape
        // header and the other through the disk boot.
        EXPECT_EQ(textAt(0, title.size()), title);
        EXPECT_EQ(m.mainRam[0xD000], 0) << "not written into RAM";
        EXPECT_TRUE(host.messages.empty());
    }
}

}  // namespace
}  // namespace vexo::test
