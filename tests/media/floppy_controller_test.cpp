// The floppy controller through ports D8-DD.
#include "media/floppy_controller.h"

#include "disk_helpers.h"
#include "machine/machine_context.h"
#include "media_fixture.h"

namespace vexo::test {
namespace {

// The helpers take and return values in controller terms. Ports D8, DA and DB carry complemented
// bytes, so the helpers invert them, while DC and DD are written as they are.
class Fdc : public MediaFixture {
protected:
    void SetUp() override {
        MediaFixture::SetUp();
        // A fixed seed makes whatever the controller draws at random repeat from run to run.
        seedFdcRandom(m, 1);
    }

    // A disk with sectors 1..3 on controller track 0 (logical 0..2), each filled with its number.
    LogicalDisk threeSectors() {
        LogicalDisk disk;
        // These are the bytes a program reads from the data port, 0xA0 for sector 1 up to 0xA2 for
        // sector 3. As the port complements, the image holds the inverse, 0x5F for sector 1.
        for (int s = 0; s < 3; ++s) disk.sectors[s] = std::vector<uint8_t>(256, static_cast<uint8_t>(0xA0 + s));
        return disk;
    }

    // ASSERT_TRUE returns only from this helper, so after a failed insertion the calling test
    // still goes on. The drive number in the name keeps the images of different drives in separate
    // files.
    void insertD88(const std::vector<uint8_t>& image, int drive = 0) {
        std::string name = "d";
        name += std::to_string(drive);
        name += ".d88";
        ASSERT_TRUE(insertDisk(m, drive, file(name, image), true));
    }

    // Drive 0 ready, side for even track indexes, sector register, command (controller terms).
    void command(uint8_t c, int sector = 1) {
        portOut(m.cpu, 0xDC, 0x84);
        portOut(m.cpu, 0xDD, 0x01);
        portOut(m.cpu, 0xDA, static_cast<uint8_t>(~sector));
        portOut(m.cpu, 0xD8, static_cast<uint8_t>(~c));
    }
    // Reading the status is not passive: the controller counts these reads before it raises the
    // data request.
    uint8_t status() { return static_cast<uint8_t>(~portIn(m.cpu, 0xD8)); }
    // The request comes up after ten status reads, so ten are spent here and the eleventh checks
    // bit 1. Reads made earlier by the test do no harm.
    void waitDataRequest() {
        for (int i = 0; i < 10; ++i) status();
        ASSERT_TRUE(status() & 0x02);
    }
};

TEST_F(Fdc, RestoreStatusAndSelectionStatus) {
    insertD88(threeSectors().d88());
    portOut(m.cpu, 0xDC, 0x84);
    portOut(m.cpu, 0xD8, 0xF7);  // restore
    // The complement of 0xDB is 0x24. Bit 2 reports track 0, where the restore has left the head.
    EXPECT_EQ(portIn(m.cpu, 0xD8), 0xDB);
    EXPECT_EQ(m.ioLatches->fdcStatus, 0x24);

    resetDrives(m);
    portOut(m.cpu, 0xDC, 0x84);  // ready, but no image: not ready, write protect
    const uint8_t s = portIn(m.cpu, 0xD8);
    // Complemented, these are 0xC0 and 0xC2: not ready and write protect are set in both, and only
    // bit 1 is left open.
    EXPECT_TRUE(s == 0x3F || s == 0x3D) << int(s);
    for (uint8_t port : {0xD9, 0xDC, 0xDD}) EXPECT_EQ(portIn(m.cpu, port), 0xFF);
}

TEST_F(Fdc, Z80RoutineReadsASector) {
    insertD88(threeSectors().d88());
    // CPL undoes the inversion of the status, while data bytes are stored just as they come from
    // the port. JR Z with F9 goes back 7 bytes to the status read, and DJNZ with FA goes back 6 to
    // the data read. B starts at 0, which gives 256 rounds.
    loadCode({
        0x3E, 0x84, 0xD3, 0xDC,                    // drive 0, ready
        0x3E, 0x01, 0xD3, 0xDD,                    // side: even track indexes
        0x3E, 0xFD, 0xD3, 0xDA,                    // sector 2 (complemented)
        0x3E, 0x7F, 0xD3, 0xD8,                    // read sector (80h complemented)
        0xDB, 0xD8, 0x2F, 0xE6, 0x02, 0x28, 0xF9,  // wait for the data request
        0x21, 0x00, 0x80, 0x06, 0x00,              // LD HL,8000h; LD B,0
        0xDB, 0xDB, 0x77, 0x23, 0x10, 0xFA,        // 256 x: IN A,(DBh); LD (HL),A; INC HL
        0xDB, 0xD8, 0x2F, 0x32, 0x00, 0x90,        // final status to 9000h
        0x76,
    });
    runUntilHalt();
    EXPECT_EQ(m.mainRam[0x8000], 0xA1);
    EXPECT_EQ(m.mainRam[0x80FF], 0xA1);
    EXPECT_EQ(m.mainRam[0x9000] & 0x3F, 0) << "neither busy nor data request";
}

TEST_F(Fdc, DataWaitsForTenStatusReadsAndStopsAtTheSectorEnd) {
    insertD88(threeSectors().d88());
    // The register holds the controller's side of the value, so the port shows its complement,
    // 0xA5.
    m.ioLatches->fdcData = 0x5A;
    command(0x80, 1);
    EXPECT_EQ(status() & 0x01, 0x01) << "busy";
    EXPECT_EQ(portIn(m.cpu, 0xDB), static_cast<uint8_t>(~0x5A)) << "too early: the old data register";
    waitDataRequest();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(portIn(m.cpu, 0xDB), 0xA0) << i;
    // The 256th byte ends the command, which clears busy and data request together.
    EXPECT_EQ(status() & 0x03, 0);
    EXPECT_EQ(portIn(m.cpu, 0xDB), 0xA0) << "a 257th read repeats the last byte";
}

TEST_F(Fdc, MultiSectorReadEndsWithRecordNotFound) {
    insertD88(threeSectors().d88());
    // 0x90 is the read command 0x80 with the multi-sector bit 0x10. It starts at sector 2 and goes
    // on to 3.
    command(0x90, 2);
    waitDataRequest();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(portIn(m.cpu, 0xDB), 0xA1);
    // The next sector needs its own ten status reads before its data request appears.
    waitDataRequest();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(portIn(m.cpu, 0xDB), 0xA2);
    EXPECT_EQ(status() & 0x10, 0x10) << "sector 4 is missing";
    EXPECT_EQ(diskDrive(m, 0).phase, 0);
    EXPECT_EQ(static_cast<uint8_t>(~portIn(m.cpu, 0xDA)), 2) << "the sector register is not advanced";
}

TEST_F(Fdc, SeekBeyondTheTracksFindsNothing) {
    insertD88(threeSectors().d88());
    portOut(m.cpu, 0xDC, 0x84);
    // A seek takes its target from the data register, so this must be written before the command.
    portOut(m.cpu, 0xDB, static_cast<uint8_t>(~50));
    portOut(m.cpu, 0xD8, static_cast<uint8_t>(~0x10));  // seek
    EXPECT_EQ(diskDrive(m, 0).headTrack, 50);
    // Bit 2 is clear because the head is no longer on track 0.
    EXPECT_EQ(status() & 0x24, 0x20);
    command(0x80, 1);
    EXPECT_EQ(status() & 0x10, 0x10);
    // Step commands stay within 0..83 and report track 0.
    portOut(m.cpu, 0xD8, static_cast<uint8_t>(~0x00));
    portOut(m.cpu, 0xD8, static_cast<uint8_t>(~0x40));
    EXPECT_EQ(diskDrive(m, 0).headTrack, 0);
    EXPECT_EQ(status() & 0x24, 0x24);
}

TEST_F(Fdc, CrcErrorAndDeletedMark) {
    D88SectorEntry bad;
    // Cylinder 0, head 1 is image track 1, the same controller track 0 that holds sectors 1 to 3.
    bad.cylinder = 0;
    bad.head = 1;
    bad.record = 5;
    bad.status = 0xB0;
    bad.deletedMark = 0x10;
    bad.data = std::vector<uint8_t>(128, 0x00);
    insertD88(threeSectors().d88(false, {bad}));
    command(0x90, 5);
    EXPECT_EQ(status() & 0x20, 0x20) << "deleted-data mark";
    waitDataRequest();
    // The image bytes are 0x00 and arrive as 0xFF. Only 128 are read, as the length comes from the
    // sector's own record.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(portIn(m.cpu, 0xDB), 0xFF);
    // No other bit of the six may be set. Bit 0x10 in particular would mean that the controller
    // had gone on to look for sector 6.
    EXPECT_EQ(status() & 0x3F, 0x08) << "CRC error ends the multi-sector read";
    EXPECT_EQ(diskDrive(m, 0).phase, 0);
}

// A D88 image's own flag and the user's protection of the drive both refuse
// writes with the write-protect status; the image's flag is kept as it was.
TEST_F(Fdc, WritesAreStoredUnlessWriteProtected) {
    struct Case {
        bool imageFlag, driveToggle;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        const bool protect = c.imageFlag || c.driveToggle;
        SCOPED_TRACE(std::to_string(c.imageFlag) + " " + std::to_string(c.driveToggle));
        // Each case inserts a new image, so neither the modified flag nor the data of the case
        // before can affect it.
        insertD88(threeSectors().d88(c.imageFlag));
        setDriveWriteProtected(m, 0, c.driveToggle);
        command(0xA0, 3);
        if (protect) {
            EXPECT_EQ(status() & 0x40, 0x40);
        }
        for (int i = 0; i < 10; ++i) status();
        // The bytes are sent in the protected cases too, to show that they are dropped: sector 3
        // must still read 0xA2 afterwards.
        for (int i = 0; i < 256; ++i) portOut(m.cpu, 0xDB, 0x12);
        EXPECT_EQ(diskDrive(m, 0).modified, protect ? 0 : 1);
        command(0x80, 3);
        waitDataRequest();
        EXPECT_EQ(portIn(m.cpu, 0xDB), protect ? 0xA2 : 0x12);
        EXPECT_EQ(diskDrive(m, 0).image[d88WriteProtectOffset] != 0, c.imageFlag) << "the image's flag is kept";
    }
    // The drive's protection is kept apart from the image, and the last case leaves it on.
    setDriveWriteProtected(m, 0, false);
}

// A new blank disk: every sector of both sides reads as zeros, a program
// writes one, and the write-back holds it.
TEST_F(Fdc, NewBlankDiskIsWrittenAndWrittenBack) {
    for (const bool twoDD : {false, true}) {
        const std::vector<uint8_t> blank = blankD88Image(twoDD, "NEW");
        const auto layout = parseD88Image(blank);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->tracks.size(), twoDD ? 160u : 80u);
        for (const D88Track& track : layout->tracks) ASSERT_EQ(track.sectors.size(), 16u);
        EXPECT_EQ(blank[d88MediaTypeOffset], twoDD ? 0x10 : 0x00);
    }
    const std::string path = file("new.d88", blankD88Image(false, "NEW"));
    ASSERT_TRUE(insertDisk(m, 0, path, true));
    command(0x80, 5);
    waitDataRequest();
    EXPECT_EQ(portIn(m.cpu, 0xDB), 0x00) << "a blank sector reads as zeros";
    command(0xA0, 5);
    for (int i = 0; i < 10; ++i) status();
    for (int i = 0; i < 256; ++i) portOut(m.cpu, 0xDB, static_cast<uint8_t>(i));
    ASSERT_TRUE(writeBackDisk(m, 0));
    const auto written = parseD88Image(contents(path));
    ASSERT_TRUE(written);
    // The parsed layout gives offsets, not data, so the file's bytes are needed as well.
    const std::vector<uint8_t> bytes = contents(path);
    // Tracks are indexed by image track, and sectors by their place in the track, so record 5 is
    // at index 4.
    const D88SectorRecord& sector = written->tracks[1].sectors[4];  // controller track 0 is image track 1
    EXPECT_EQ(sector.record, 5);
    EXPECT_EQ(bytes[sector.dataOffset + 7], static_cast<uint8_t>(~7)) << "stored as the controller writes it";
}

TEST_F(Fdc, ReadAddressGivesTheIdFieldAndStaysBusy) {
    // All sixteen sectors are present because the command may report the ID of any of them, as the
    // range check below allows.
    LogicalDisk full;
    for (int s = 0; s < 16; ++s) full.sectors[s] = std::vector<uint8_t>(256, 0);
    insertD88(full.d88());
    command(0xC0);
    waitDataRequest();
    std::vector<uint8_t> id;
    // ID bytes pass through the same complemented port as sector data, so they are inverted back
    // before comparing.
    for (int i = 0; i < 6; ++i) id.push_back(static_cast<uint8_t>(~portIn(m.cpu, 0xDB)));
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(id[1], 1) << "image track 1 = cylinder 0, head 1";
    EXPECT_GE(id[2], 1);
    EXPECT_LE(id[2], 16);
    EXPECT_EQ(id[3], 1);
    EXPECT_EQ(id[4], 0);
    EXPECT_EQ(status() & 0x01, 0x01);
}

TEST_F(Fdc, UnsupportedCommandsAndNotReadyDrives) {
    insertD88(threeSectors().d88());
    command(0x30);
    // The message shows the command in controller terms, although the byte sent to the port was
    // 0xCF.
    EXPECT_EQ(host.debugText, "??? ... Unsupported FDC command 30\n");
    portOut(m.cpu, 0xDC, 0x04);  // bit 7 clear: not ready
    // Written directly, since command() would first send 0x84 to port DC and make the drive ready
    // again.
    portOut(m.cpu, 0xD8, static_cast<uint8_t>(~0x80));
    EXPECT_EQ(diskDrive(m, 0).phase, 0);
    EXPECT_EQ(status() & 0x80, 0x80);
}

TEST_F(Fdc, RawImagesReadTheSameWay) {
    ASSERT_TRUE(insertDisk(m, 1, file("disk.2d", threeSectors().raw()), false));
    // 0x85 is ready plus drive 1. command() always selects drive 0, so the ports are written one
    // by one here.
    portOut(m.cpu, 0xDC, 0x85);
    portOut(m.cpu, 0xDD, 0x01);
    portOut(m.cpu, 0xDA, static_cast<uint8_t>(~3));
    portOut(m.cpu, 0xD8, static_cast<uint8_t>(~0x80));
    waitDataRequest();
    EXPECT_EQ(portIn(m.cpu, 0xDB), 0xA2);
}

}  // namespace
}  // namespace vexo::test
