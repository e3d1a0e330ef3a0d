// Drives: insert, write-back, eject, and booting master diskettes.
#include "disk_helpers.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "media_fixture.h"

namespace vexo::test {
namespace {

using Drives = MediaFixture;

const std::string bootMessage = "BOOTED FROM DISK";

// Boots the same disk as D88 and as raw image, each by two routes: the IPL switch, which finds it
// in a drive, and loadFile, which inserts and boots in one call.
TEST_F(Drives, MasterDisksBootByIplSwitchAndByTheLoader) {
    // One logical disk is the source of both image kinds, so they carry the same sectors.
    const LogicalDisk disk = masterDisk(textWriterProgram(bootMessage));
    struct Case {
        std::string name;
        std::vector<uint8_t> image;
        bool isD88;
    };
    const Case cases[] = {{"master.d88", disk.d88(), true}, {"master.2D", disk.raw(), false}};
    for (const Case& c : cases) {
        const std::string path = file(c.name, c.image);
        // IPL SW. with the image in drive 2.
        ASSERT_TRUE(insertDisk(m, 1, path, c.isD88));
        iplSwitch(m);
        EXPECT_EQ(m.iplMenuActive.load(), 0u) << c.name;
        EXPECT_EQ(m.processorHeld.load(), 0u);
        EXPECT_FALSE(m.bootEvent.isSet()) << "no menu";
        runUntilHalt();
        EXPECT_EQ(textAt(0, bootMessage.size()), bootMessage) << c.name;

        // The loader, into the selected drive 3.
        resetDrives(m);
        // Drives count from 0 in the code and from 1 in messages, so 2 is drive 3.
        m.diskDrives->selectedDrive = 2;
        ASSERT_TRUE(loadFile(m, path));
        // The loader's boot leaves the index of the drive it used at 7FEC.
        EXPECT_EQ(m.mainRam[0x7FEC], 2);
        EXPECT_TRUE(driveHasImage(m, 2));
        runUntilHalt();
        EXPECT_EQ(textAt(0, bootMessage.size()), bootMessage) << c.name;
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // message to index.
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
        // Empties the drives, so the next image cannot boot from what this one left behind.
        resetDrives(m);
        m.diskDrives->selectedDrive = 0;
    }
}

TEST_F(Drives, RawBootSectorLiesAtOffset4096) {
    const auto raw = masterDisk({0x76}).raw();
    // Guards the direct indexing below; the raw file must reach past its first 16 sectors of 256
    // bytes.
    ASSERT_GE(raw.size(), 4096u + 7);
    // Raw images hold each byte inverted, so the complement gives the boot record's 01 and 'I'.
    EXPECT_EQ(static_cast<uint8_t>(~raw[4096]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(~raw[4097]), 'I');
}

TEST_F(Drives, BootRecordSizeAndStart) {
    // Start 0x10, size 0x200: logical 16 and 17, from controller track 1, sectors 1 and 2.
    std::vector<uint8_t> program(0x200);
    // The first 256 bytes are 1 and the next 256 are 2, which shows that both sectors arrived and
    // in the right order.
    for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i / 256 + 1);
    LogicalDisk disk = masterDisk(program, 0x10);
    // A third sector with data of its own, so reading one too many would put 33 at 0200.
    disk.sectors[18] = std::vector<uint8_t>(256, 0x33);
    ASSERT_TRUE(insertDisk(m, 0, file("a.d88", disk.d88()), true));
    ASSERT_TRUE(bootFromDisk(m));
    EXPECT_EQ(m.mainRam[0x0000], 1);
    EXPECT_EQ(m.mainRam[0x01FF], 2);
    EXPECT_EQ(m.mainRam[0x0200], 0) << "only two sectors";

    // Size 0 means 256 sectors: logical 16.. must all exist.
    LogicalDisk whole = masterDisk({}, 16, 0);
    // Each sector is filled with the low byte of its number, from 16 to 271.
    for (int s = 16; s < 16 + 256; ++s) whole.sectors[s] = std::vector<uint8_t>(256, static_cast<uint8_t>(s));
    ASSERT_TRUE(insertDisk(m, 0, file("b.2d", whole.raw()), false));
    ASSERT_TRUE(bootFromDisk(m));
    EXPECT_EQ(m.mainRam[0x0000], 16);
    // The last of the 256 sectors lands at 255 * 256 = FF00. It is logical 271, whose low byte is
    // 15.
    EXPECT_EQ(m.mainRam[0xFF00], static_cast<uint8_t>(16 + 255));
}

// Each broken disk must give exactly one warning and leave the drive empty.
TEST_F(Drives, BootFailuresShowTheirMessageAndResetTheDrives) {
    LogicalDisk notMaster = masterDisk({0x76});
    // Breaks the second byte of the boot record's signature, the 'I' that follows 01.
    notMaster.sectors[0][1] = 'X';
    // 600 bytes need three sectors, so without logical 18 the first two can be read and the third
    // cannot.
    LogicalDisk missingData = masterDisk(std::vector<uint8_t>(600, 0x76));
    missingData.sectors.erase(18);
    // Has a single sector and no logical 0, so there is no boot record to look at.
    LogicalDisk noBoot;
    noBoot.sectors[5] = std::vector<uint8_t>(256, 0);
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {notMaster.d88(), "This diskette is not master."},
        {missingData.d88(), "Disk data read error"},
        {noBoot.d88(), "Boot sector not found."},
    };
    for (const auto& [image, text] : cases) {
        // The host keeps collecting messages, so the count of one below holds only if each case
        // starts with none.
        host.messages.clear();
        ASSERT_TRUE(insertDisk(m, 0, file("x.d88", image), true));
        EXPECT_FALSE(bootFromDisk(m));
        ASSERT_EQ(host.messages.size(), 1u) << text;
        EXPECT_EQ(host.messages[0].caption, "DISK UNIT");
        EXPECT_EQ(host.messages[0].text, text);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::warning);
        EXPECT_FALSE(driveHasImage(m, 0)) << "a failed boot resets the drives";
    }
    // The last failure emptied the drive. Booting now returns false and adds no message, so the
    // count stays at 1.
    EXPECT_FALSE(bootFromDisk(m)) << "no image: nothing happens";
    EXPECT_EQ(host.messages.size(), 1u);
}

// With all drives empty the switch cannot boot, so it marks the menu active and sets the event
// that wakes it.
TEST_F(Drives, IplSwitchWithoutABootableDiskWakesTheMenu) {
    iplSwitch(m);
    EXPECT_TRUE(m.bootEvent.isSet());
    EXPECT_EQ(m.iplMenuActive.load(), 1u);
}

// A drive holding a modified image of `path`.
void modify(MachineContext& m, int drive) {
    // The image and its flag are changed together under the drive mutex.
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    // Flipping all bits changes the byte whatever it held, so the image is sure to differ from its
    // file.
    diskDrive(m, drive).image[0x300] ^= 0xFF;
    diskDrive(m, drive).modified = 1;
}

TEST_F(Drives, WriteBackReplacesTheFileInPlace) {
    const auto original = masterDisk({0x76}).d88();
    const auto path = file("w.d88", original);
    ASSERT_TRUE(insertDisk(m, 0, path, true));
    // A false result can also mean that there was nothing to write, not only that writing failed.
    EXPECT_FALSE(writeBackDisk(m, 0)) << "not modified: nothing to do";
    modify(m, 0);
    ASSERT_TRUE(writeBackDisk(m, 0));
    auto expected = original;
    expected[0x300] ^= 0xFF;
    EXPECT_EQ(contents(path), expected);
    EXPECT_FALSE(driveModified(m, 0));
    std::size_t entries = 0;
    // The folder holds only this image, so a second entry could only be a leftover temporary file.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left";
}

TEST_F(Drives, AWriteBackFailingHalfWayLeavesTheOriginalIntact) {
    // The program is 65904 bytes long, which makes the image larger than the 40000 bytes that can
    // be written before the fault, so the failure comes in the middle.
    const auto original = masterDisk(std::vector<uint8_t>(70000 - 16 * 256, 0x3C)).d88();
    const auto path = file("full.d88", original);
    ASSERT_TRUE(insertDisk(m, 0, path, true));
    modify(m, 0);
    setFileWriteFaultAfter(40000);  // the disk fills up after 40000 bytes
    EXPECT_FALSE(writeBackDisk(m, 0));
    // The data goes to a temporary file first, so a failed write never touches the original.
    EXPECT_EQ(contents(path), original) << "byte-identical";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Drive 1 image file \"" + path + "\" write data error ");
    EXPECT_TRUE(driveModified(m, 0)) << "the changes are still in the drive";
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u) << "the partial temporary file is removed";

    // A folder that is gone: the temporary file cannot be created.
    setFileWriteFaultAfter(-1);
    const auto gone = (dir / "sub").string();
    // The image gets a subfolder of its own that can be deleted while the disk stays in the drive.
    std::filesystem::create_directory(gone);
    const auto lost = file("sub/lost.d88", original);
    ASSERT_TRUE(insertDisk(m, 1, lost, true));
    modify(m, 1);
    // The drive keeps its copy in memory; only the folder for the write-back is gone.
    std::filesystem::remove_all(gone);
    EXPECT_FALSE(writeBackDisk(m, 1));
    EXPECT_EQ(host.messages.back().text, "Drive 2 image file \"" + lost + "\" write open error ");
}

// Walks through the replies to the write-back question in turn on one drive, each step starting
// from the state the last one left.
TEST_F(Drives, InsertOverAModifiedImage) {
    const auto first = file("first.d88", masterDisk({1}).d88());
    const auto second = file("second.d88", masterDisk({2}).d88());

    // No: the changes are dropped and the new image goes in.
    ASSERT_TRUE(insertDisk(m, 0, first, true));
    modify(m, 0);
    // The reply the host gives to the next question.
    host.answers = {MessageAnswer::no};
    ASSERT_TRUE(insertDisk(m, 0, second, true));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Drive 1 image is modified. Write back to \"" + first + "\" ?");
    EXPECT_EQ(host.messages[0].buttons, MessageButtons::yesNo);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::question);
    EXPECT_EQ(driveImagePath(m, 0), second);

    // Yes, and the write-back fails: the modified image stays, the new one is not inserted.
    modify(m, 0);
    const auto before = contents(second);
    // Far below the image's size, so the write-back breaks off part way.
    setFileWriteFaultAfter(100);
    host.answers = {MessageAnswer::yes};
    EXPECT_FALSE(insertDisk(m, 0, first, true));
    EXPECT_EQ(driveImagePath(m, 0), second);
    // The image counts as modified until a write-back succeeds; otherwise the next insert would
    // discard the changes without asking.
    EXPECT_TRUE(driveModified(m, 0));
    EXPECT_EQ(contents(second), before);

    // Yes, and it works: written, then replaced.
    setFileWriteFaultAfter(-1);
    host.answers = {MessageAnswer::yes};
    // There is no second change here: the one made before the failed attempt is still in the drive
    // and is what gets written now.
    ASSERT_TRUE(insertDisk(m, 0, first, true));
    EXPECT_NE(contents(second), before);
    EXPECT_EQ(driveImagePath(m, 0), first);
}

// The new file has to be read before the old image is given up, so a failed open leaves the drive
// as it was.
TEST_F(Drives, InsertOfAnUnreadableFileKeepsTheOldImage) {
    const auto path = file("a.d88", masterDisk({1}).d88());
    ASSERT_TRUE(insertDisk(m, 0, path, true));
    EXPECT_FALSE(insertDisk(m, 0, (dir / "missing.d88").string(), true));
    EXPECT_EQ(host.messages.back().text, "Disk image file read open error");
    EXPECT_EQ(host.messages.back().caption, "DISK UNIT");
    EXPECT_EQ(driveImagePath(m, 0), path);
}

// Real images are held whole, well past 512 KB (a 2DD D88 of 160 tracks is
// 697,008 bytes), and written back byte for byte; only files beyond the
// 4 MB a drive takes are refused, since a write-back would cut them short.
TEST_F(Drives, ImagesUpTo4MBAreHeldWholeAndLargerOnesRefused) {
    // Goes into the drive before each case, so that a refused insert can be seen to have kept it.
    const auto old = file("old.2D", masterDisk({0x76}).raw());
    const struct {
        const char* name;
        std::size_t size;
        bool inserted;
    } cases[] = {{"512 KB", 524288, true},
                 {"one byte more", 524289, true},
                 {"a 2DD D88's size", 697008, true},
                 {"4 MB", diskImageLimit, true},
                 {"one byte more than 4 MB", diskImageLimit + 1, false}};
    // Each size is inserted, changed by one byte, written back and compared with the file as a
    // whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The image from the round before was written back and is no longer modified, so this
        // insert asks no question.
        ASSERT_TRUE(insertDisk(m, 0, old, false));
        host.messages.clear();
        std::vector<uint8_t> image(c.size);
        // i * 13 alone repeats every 256 bytes; adding i / 4096 makes neighbouring 4096-byte
        // blocks differ, so a shifted or repeated block would show up.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + i / 4096);
        const auto path = file("large.2D", image);

        EXPECT_EQ(insertDisk(m, 0, path, false), c.inserted);
        if (!c.inserted) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].text,
                      "Disk image \"" + path + "\" is larger than a drive holds (4 MB); it was not inserted");
            EXPECT_EQ(driveImagePath(m, 0), old);
            // Refusing an image must leave its file untouched too.
            EXPECT_EQ(contents(path), image);
            continue;
        }
        EXPECT_TRUE(host.messages.empty());
        modify(m, 0);
        ASSERT_TRUE(writeBackDisk(m, 0));
        // Applies to the expected bytes the same flip that modify made in the drive.
        image[0x300] ^= 0xFF;
        EXPECT_EQ(contents(path), image) << "same size, only the written byte changed";
    }
}

// A full-size disk whose boot program lies beyond 512 KB, reads a sector
// there through the controller and writes it over another one there: after
// the write-back only that sector of the file differs.
TEST_F(Drives, SectorsBeyond512KBootReadAndWriteBack) {
    // Logical numbers count 16 sectors to a track index from 0, while the controller's sectors
    // start at 1: 2404 is index 150, remainder 4, so sector 5.
    constexpr int readLogical = 150 * 16 + 4;   // track index 150 (head 75, even side), sector 5
    constexpr int writeLogical = 157 * 16 + 2;  // track index 157 (head 78, odd side), sector 3
    constexpr int programLogical = 159 * 16;    // track index 159, sector 1
    // The controller's ports take and give complemented bytes: track 75 is 4B and is sent as B4,
    // sector 5 is sent as FA. The status is therefore inverted before bit 1 is tested. B starts at
    // 0 so that DJNZ runs 256 times, a whole sector.
    const std::vector<uint8_t> program = {
        0x3E, 0x84, 0xD3, 0xDC,                          // drive 1, ready
        0x3E, 0xB4, 0xD3, 0xDB, 0x3E, 0xEF, 0xD3, 0xD8,  // seek head track 75
        0x3E, 0x01, 0xD3, 0xDD,                          // side: even track indexes
        0x3E, 0xFA, 0xD3, 0xDA,                          // sector 5
        0x3E, 0x7F, 0xD3, 0xD8,                          // read sector
        0xDB, 0xD8, 0x2F, 0xE6, 0x02, 0x28, 0xF9,        // wait for the data request
        0x21, 0x00, 0x80, 0x06, 0x00,                    // LD HL,8000h; LD B,0
        0xDB, 0xDB, 0x77, 0x23, 0x10, 0xFA,              // 256 x: IN A,(DBh); LD (HL),A; INC HL
        0x3E, 0xB1, 0xD3, 0xDB, 0x3E, 0xEF, 0xD3, 0xD8,  // seek head track 78
        0x3E, 0x00, 0xD3, 0xDD,                          // side: odd track indexes
        0x3E, 0xFC, 0xD3, 0xDA,                          // sector 3
        0x3E, 0x5F, 0xD3, 0xD8,                          // write sector
        0xDB, 0xD8, 0x2F, 0xE6, 0x02, 0x28, 0xF9,        // wait for the data request
        0x21, 0x00, 0x80, 0x06, 0x00,                    // LD HL,8000h; LD B,0
        0x7E, 0xD3, 0xDB, 0x23, 0x10, 0xFA,              // 256 x: LD A,(HL); OUT (DBh),A; INC HL
        0x76,
    };
    LogicalDisk disk = masterDisk(program, programLogical);
    // Fills all sectors but the boot record at 0 and the program with the low byte of 7 * logical
    // + 1. The source (2404) then holds BD and the target (2514) BF, so the copy does change the
    // file.
    for (int logical = 1; logical < d88TableEntries * 16; ++logical) {
        if (logical != programLogical) {
            disk.sectors[logical] = std::vector<uint8_t>(256, static_cast<uint8_t>(logical * 7 + 1));
        }
    }
    LogicalDisk raw = disk;  // 80 cylinders: track indexes 0..159
    // Cuts the sectors from track index 160 on, which a raw image of 80 cylinders has no room for.
    raw.sectors.erase(raw.sectors.lower_bound(rawTrackCount * 16), raw.sectors.end());
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        bool isD88;
        DiskImageKind kind;
    } cases[] = {{"164-track D88", disk.d88(), true, DiskImageKind::d88},
                 {"80-cylinder raw 2D", raw.raw(), false, DiskImageKind::raw2d}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = file("big.img", c.image);
        // Finds where each sector's data lies in the file, so the expected result can be built
        // without going through the drive.
        const auto program = locateSector(c.image, c.image.size(), c.kind, programLogical / 16, 1);
        const auto from = locateSector(c.image, c.image.size(), c.kind, readLogical / 16, readLogical % 16 + 1);
        const auto to = locateSector(c.image, c.image.size(), c.kind, writeLogical / 16, writeLogical % 16 + 1);
        ASSERT_TRUE(program.found() && from.found() && to.found());
        // The test's own premise: all three sectors must lie past 524288 bytes, or it would prove
        // nothing about that range.
        ASSERT_GT(std::min({program.dataOffset, from.dataOffset, to.dataOffset}), std::size_t{524288});

        ASSERT_TRUE(insertDisk(m, 0, path, c.isD88));
        iplSwitch(m);
        ASSERT_EQ(m.iplMenuActive.load(), 0u) << "booted";
        runUntilHalt();
        // Shows that the read took the intended sector: 2404 * 7 + 1 is 16829, whose low byte is
        // BD.
        EXPECT_EQ(m.mainRam[0x8000], static_cast<uint8_t>(readLogical * 7 + 1));
        // Here the flag was set by the controller's write itself, not by modify.
        ASSERT_TRUE(driveModified(m, 0));
        ASSERT_TRUE(writeBackDisk(m, 0));

        auto expected = c.image;
        // Copies the bytes as they stand in the file, so it suits both image kinds, and everything
        // around the target sector has to stay the same.
        std::copy_n(c.image.begin() + static_cast<std::ptrdiff_t>(from.dataOffset), 256,
                    expected.begin() + static_cast<std::ptrdiff_t>(to.dataOffset));
        EXPECT_EQ(contents(path), expected);
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
        resetDrives(m);
    }
}

// Ejects an unmodified image, then a modified one whose write-back fails, then the same one again
// successfully.
TEST_F(Drives, Eject) {
    const auto original = masterDisk({1}).d88();
    const auto path = file("e.d88", original);
    ASSERT_TRUE(insertDisk(m, 3, path, true));
    // The time stamp shows whether the file was written at all, even with equal contents.
    const auto stamp = std::filesystem::last_write_time(path);
    ejectDisk(m, 3);
    EXPECT_FALSE(driveHasImage(m, 3));
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp) << "unmodified: nothing written";

    ASSERT_TRUE(insertDisk(m, 3, path, true));
    modify(m, 3);
    setFileWriteFaultAfter(10);
    ejectDisk(m, 3);
    EXPECT_TRUE(driveHasImage(m, 3)) << "a failed write-back keeps the image";
    EXPECT_TRUE(driveModified(m, 3));
    EXPECT_EQ(contents(path), original);

    setFileWriteFaultAfter(-1);
    // The eject commands of the drives are numbered in a row, so adding 3 reaches drive 4. The
    // write fault is off by now, and the change kept by the failed eject is saved.
    EXPECT_TRUE(diskCommand(m, commandEjectDisk1 + 3));
    EXPECT_FALSE(driveHasImage(m, 3));
    EXPECT_NE(contents(path), original) << "written back without a question";
    // A number that is no disk command returns false.
    EXPECT_FALSE(diskCommand(m, 399));
}

// A damaged track table must not stop the disk from being inserted or its intact tracks from being
// used.
TEST_F(Drives, HostileD88TablesReadAsNotFound) {
    std::vector<uint8_t> image = masterDisk({0x76}).d88();
    // Track entries pointing past the image, and a record whose data runs past it.
    image[0x20 + 4 * 5] = 0xF0;
    // Table entries are 4 bytes each, low byte first, from 20 hex on. With 7F as its third byte,
    // entry 5 points at least 7F0000 bytes into the file, far past its end.
    image[0x20 + 4 * 5 + 2] = 0x7F;
    // Entry 6 points 8 bytes before the end, so the record begins inside the image but cannot be
    // complete.
    image[0x20 + 4 * 6 + 0] = static_cast<uint8_t>(image.size() - 8);
    image[0x20 + 4 * 6 + 1] = static_cast<uint8_t>((image.size() - 8) >> 8);
    // The insert succeeds and only leaves a single message about the image.
    ASSERT_TRUE(insertDisk(m, 0, file("bad.d88", image), true));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].text.starts_with("Drive 1 image \"")) << host.messages[0].text;
    DiskDrive& drive = diskDrive(m, 0);
    // Mixes the two broken entries with tracks that hold no sectors and with numbers outside the
    // table, such as -1 and 1000. All have to give sectorNotFound instead of an offset.
    for (int track : {4, 5, 6, 7, 83, 84, -1, 1000}) {
        for (int sector : {1, 2, 16}) EXPECT_EQ(findSector(m, drive, track, sector), sectorNotFound) << track;
    }
    // The boot record and program lie on tracks whose entries were not changed.
    EXPECT_TRUE(bootFromDisk(m)) << "the sound tracks still boot";
}

}  // namespace
}  // namespace vexo::test
