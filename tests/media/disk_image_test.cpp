/*
 * Checks sector lookup, write protection, loading and write-back on disk images held in memory,
 * without going through the controller's ports. A test builds image bytes, puts them in a drive,
 * and calls findSector, which leaves its result in the drive itself: the ID field, size, status
 * and a pointer into the image. Writing is done through that pointer and then reported with
 * noteSectorWritten, which relies on the lookup made just before. The tests share one machine, and
 * with it the state of its random sector draws, while each test builds its own drives.
 */
#include "media/disk_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "disk_helpers.h"
#include "host/quiet_platform.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"

namespace vexo {
namespace {

// A machine of the tests' own: the sector lookup draws its random sectors
// from the machine's drives.
MachineContext& drivesMachine() {
    // The host is declared before the machine that is built on it, so it is constructed first and,
    // as statics are destroyed in reverse order, outlives it.
    static QuietPlatform host;
    static const std::unique_ptr<MachineContext> m = makeMachine(host, 4000);
    return *m;
}

using test::driveWith;
using test::filled;
using test::putLe32;
using test::sampleD88;

TEST(FindSector, D88MatchesByCylinderHeadRecordAndDensity) {
    const auto bytes = sampleD88();
    auto drive = driveWith(bytes, DiskImageKind::d88);

    // Controller track index 1 is image track 0 (index XOR 1).
    ASSERT_EQ(findSector(drivesMachine(), *drive, 1, 2), 1);
    // The ID field holds cylinder, head, record and size code, then two more bytes. Size code 1
    // stands for 128 << 1 = 256 bytes, and it is also what findSector returned.
    EXPECT_EQ(drive->idField, (std::array<uint8_t, 6>{0, 0, 2, 1, 0, 0}));
    EXPECT_EQ(drive->dataSize, 256);
    EXPECT_EQ(drive->deletedMark, 0);
    EXPECT_EQ(drive->sectorData[0], 0x22);
    // The pointer leads into the drive's own image, not to a copy. It skips the disk header, the
    // 16-byte header and 256 data bytes of record 1, and the 16-byte header of record 2.
    EXPECT_EQ(drive->sectorData, drive->image.data() + d88StandardHeaderSize + 16 + 256 + 16);

    // A successful lookup can return 0, the size code of a 128-byte sector, so callers have to
    // compare with sectorNotFound and must not test the result for truth. Track index 2 XOR 1 is
    // image track 3, which is cylinder 1, head 1.
    ASSERT_EQ(findSector(drivesMachine(), *drive, 2, 5), 0);  // image track 3
    EXPECT_EQ(drive->idField, (std::array<uint8_t, 6>{1, 1, 5, 0, 0, 0}));
    EXPECT_EQ(drive->deletedMark, 1);
    EXPECT_EQ(drive->sectorStatus, 0xB0);
    EXPECT_EQ(drive->dataSize, 128);
    EXPECT_EQ(drive->sectorData[127], 0x55);
}

TEST(FindSector, D88FailureKeepsTheLastRecordExamined) {
    const auto bytes = sampleD88();
    auto drive = driveWith(bytes, DiskImageKind::d88);
    struct Case {
        int trackIndex;
        int sector;
    };
    for (const Case c : {Case{1, 3} /* density 0x40 */, Case{1, 9} /* absent */}) {
        // Clearing the field first proves that the ID seen afterwards comes from this lookup and
        // not from the previous case.
        drive->idField = {};
        EXPECT_EQ(findSector(drivesMachine(), *drive, c.trackIndex, c.sector), sectorNotFound);
        EXPECT_EQ(drive->idField, (std::array<uint8_t, 6>{0, 0, 3, 1, 0, 0})) << c.sector;
    }
    // No track there, a track index beyond the table's 164, a negative one: fields untouched.
    for (const Case c : {Case{0, 1}, Case{84, 1}, Case{100, 1}, Case{164, 1}, Case{-1, 1}}) {
        // The nines are a marker that no lookup in this image would produce, so a first byte still
        // at 9 shows that no record was examined.
        drive->idField = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(findSector(drivesMachine(), *drive, c.trackIndex, c.sector), sectorNotFound);
        EXPECT_EQ(drive->idField[0], 9);
    }
}

TEST(FindSector, Raw2dSectorsLieInTrackOrder) {
    std::vector<uint8_t> bytes(16 * 256 * 4);
    // Each byte holds the number of its 256-byte sector within the file, 0 to 63 over four tracks,
    // so a single data byte tells which sector was found.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i / 256);
    auto drive = driveWith(bytes, DiskImageKind::raw2d);

    // The boot sector: track index 0, sector 1 is image track 1, file offset 4096.
    ASSERT_EQ(findSector(drivesMachine(), *drive, 0, 1), 1);
    EXPECT_EQ(drive->sectorData, drive->image.data() + 4096);
    // A raw image stores no ID fields, so this one is made up from the position: image track 1 is
    // cylinder 0, head 1.
    EXPECT_EQ(drive->idField, (std::array<uint8_t, 6>{0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(drive->dataSize, 256);

    ASSERT_EQ(findSector(drivesMachine(), *drive, 2, 16), 1);  // image track 3, sector 16
    // Image track 3, sector 16 is sector 3 * 16 + 15 = 63 counted from 0, at offset 63 * 256 =
    // 16128, the last one in this file.
    EXPECT_EQ(drive->sectorData[0], 3 * 16 + 15);
    EXPECT_EQ(rawSectorOffset(3, 16), (3u * 16 + 15) * 256);

    // Beyond the file's end the sector exists and reads zeros.
    ASSERT_EQ(findSector(drivesMachine(), *drive, 83, 16), 1);
    EXPECT_EQ(drive->sectorData[0], 0);
    EXPECT_EQ(drive->sectorData[255], 0);

    // Sector numbers run from 1 to 16, so 0 and 17 are the nearest values outside the range.
    for (int sector : {0, 17, 255}) EXPECT_EQ(findSector(drivesMachine(), *drive, 0, sector), sectorNotFound) << sector;
}

TEST(FindSector, RandomSectorDrawsOneToSixteen) {
    std::vector<uint8_t> bytes(16 * 256 * 2, 0);
    auto drive = driveWith(bytes, DiskImageKind::raw2d);
    // The machine is shared with the other tests, so a fixed seed makes the draws independent of
    // which tests ran before.
    seedSectorRandom(drivesMachine(), 7);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(findSector(drivesMachine(), *drive, 1, randomSector), 1);
        seen.insert(drive->idField[2]);
    }
    // Sixteen distinct values with a lowest of 1 and a highest of 16 can only be the whole range.
    // With 400 draws, a fair generator misses a given sector with a chance of about (15/16)^400,
    // far below one in a billion.
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 16);
}

TEST(FindSector, EmptyDriveFindsNothing) {
    auto drive = std::make_unique<DiskDrive>();
    EXPECT_EQ(findSector(drivesMachine(), *drive, 0, 1), sectorNotFound);
    // After a failed lookup in a new drive the data pointer is still null, so the return value has
    // to be checked before the pointer is used.
    EXPECT_EQ(drive->sectorData, nullptr);
}

TEST(DiskDrive, WriteProtectionIsTheD88HeaderByte) {
    struct Case {
        DiskImageKind kind;
        uint8_t headerByte;
        bool expected;
    };
    // The bytes are the same for each kind, and only a D88 image gives this offset the meaning of
    // a protection flag. In a raw image it is ordinary sector data.
    for (const Case c : {Case{DiskImageKind::d88, 0x10, true}, Case{DiskImageKind::d88, 0x00, false},
                         Case{DiskImageKind::raw2d, 0x10, false}, Case{DiskImageKind::none, 0x10, false}}) {
        auto bytes = sampleD88();
        bytes[d88WriteProtectOffset] = c.headerByte;
        auto drive = driveWith(bytes, c.kind);
        EXPECT_EQ(isWriteProtected(*drive), c.expected) << int(c.kind) << " " << int(c.headerByte);
    }
}

TEST(DiskDrive, LoadZeroFillsAndKeepsTheWholeFile) {
    auto drive = std::make_unique<DiskDrive>();
    // A full image of 0x77 goes in first, so anything the smaller load fails to clear shows up as
    // 0x77 instead of 0.
    const auto previous = filled(rawImageCapacity, 0x77);
    loadDiskImage(*drive, previous, DiskImageKind::raw2d, "old.2D");
    // Set by hand so that the check for 0 after the next load proves that loading resets it.
    drive->modified = 1;
    const auto small = filled(1000, 0xAB);
    loadDiskImage(*drive, small, DiskImageKind::raw2d, "a.2D");
    EXPECT_EQ(drive->imageKind, DiskImageKind::raw2d);
    EXPECT_EQ(drive->imageSize, 1000);
    EXPECT_EQ(drive->modified, 0);
    EXPECT_EQ(drive->imageFile, "a.2D");
    EXPECT_EQ(drive->image[999], 0xAB);
    EXPECT_EQ(drive->image[1000], 0);
    EXPECT_EQ(drive->image[rawImageCapacity - 1], 0);
    // The buffer reaches past the file, but what is written back stops at imageSize, here 1000
    // bytes.
    EXPECT_EQ(diskImageBytes(*drive).size(), 1000u);

    // A 2DD D88 (160 tracks) is far beyond 512 KB: every byte is kept.
    std::vector<uint8_t> big(697008);
    // i * 31 alone repeats every 256 bytes. Adding i / 509 breaks that period, so a block that is
    // dropped or shifted does not compare equal by accident. The size is a 688-byte header plus
    // 160 tracks of 16 sectors of 16 + 256 bytes: 688 + 696320 = 697008.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31 + i / 509);
    loadDiskImage(*drive, big, DiskImageKind::d88, "b.d88");
    EXPECT_EQ(drive->imageSize, 697008);
    const auto kept = diskImageBytes(*drive);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), big.begin(), big.end()));

    clearDiskImage(*drive);
    EXPECT_EQ(drive->imageKind, DiskImageKind::none);
    EXPECT_EQ(drive->imageSize, 0);
    EXPECT_TRUE(diskImageBytes(*drive).empty());
}

// Raw 2D images have 80 cylinders (track indexes 0..159), D88 tables 164
// entries (0..163), whatever lies beyond 512 KB.
TEST(FindSector, TrackIndexesReachTheLastTrackOfEachFormat) {
    std::vector<D88SectorEntry> sectors;
    // Every table entry gets a track with one sector, filled with the image track number, so the
    // data byte identifies the track that was reached.
    for (int track = 0; track < d88TableEntries; ++track) {
        sectors.push_back({static_cast<uint8_t>(track / 2), static_cast<uint8_t>(track & 1), 1, 1, 0, 0, 0,
                           filled(256, static_cast<uint8_t>(track))});
    }
    const auto d88 = buildD88Image(sectors, false);
    std::vector<uint8_t> raw(rawImageCapacity);
    // A raw track takes 16 * 256 = 4096 bytes, so this too fills each track with its own number.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i / 4096);
    struct Case {
        DiskImageKind kind;
        int trackIndex;
        bool found;
    };
    // Track index 130 is image track 131, which in a raw image starts at 131 * 4096 = 536576, past
    // 512 KB (524288). The last pair of valid indexes swaps under XOR 1: 162 reads image track 163
    // and 163 reads 162.
    for (const Case c : {Case{DiskImageKind::d88, 130, true}, Case{DiskImageKind::d88, 162, true},
                         Case{DiskImageKind::d88, 163, true}, Case{DiskImageKind::d88, 164, false},
                         Case{DiskImageKind::raw2d, 130, true}, Case{DiskImageKind::raw2d, 158, true},
                         Case{DiskImageKind::raw2d, 159, true}, Case{DiskImageKind::raw2d, 160, false}}) {
        auto drive = driveWith(c.kind == DiskImageKind::d88 ? d88 : raw, c.kind);
        const int size = findSector(drivesMachine(), *drive, c.trackIndex, 1);
        ASSERT_EQ(size != sectorNotFound, c.found) << int(c.kind) << " " << c.trackIndex;
        if (c.found) {
            EXPECT_EQ(drive->sectorData[0], c.trackIndex ^ 1) << int(c.kind) << " " << c.trackIndex;
        }
    }
}

// Some tools write a table of only 160 entries: the first track's record
// header that follows is not read as entries 160..163.
TEST(FindSector, AD88TableEndsWhereTheFirstTrackBegins) {
    // 0x510 is exactly the end of the second record: 0x400 + 16 header bytes + 256 data bytes.
    std::vector<uint8_t> bytes(0x510, 0);
    putLe32(bytes, 0x20, 0x2A0);  // image track 0 right after a 160-entry table
    // Sets only the nonzero header bytes. The data length is little endian in bytes 14 and 15, so
    // a 1 in byte 15 means 0x0100 = 256.
    const auto record = [&](std::size_t at, uint8_t cylinder) {
        bytes[at] = cylinder;
        bytes[at + 2] = 1;   // R1
        bytes[at + 3] = 1;   // N1
        bytes[at + 4] = 1;   // one sector in the track
        bytes[at + 15] = 1;  // 256 data bytes
    };
    record(0x2A0, 0);
    // Entry 162 would lie at 0x20 + 162 * 4 = 0x2A8, which is byte 8 of the first record's header.
    // The low byte of 0x400 is 0, so the record's status byte stays 0.
    putLe32(bytes, 0x2A8, 0x400);  // status and reserved bytes that would read as entry 162
    record(0x400, 81);             // a C81 H0 record there
    auto drive = driveWith(bytes, DiskImageKind::d88);
    // The length follows from where the first track starts: (0x2A0 - 0x20) / 4 = 160 entries.
    EXPECT_EQ(d88TableLength(bytes), 160);
    EXPECT_EQ(findSector(drivesMachine(), *drive, 1, 1), 1);
    // Cylinder 81, head 0 is image track 162, so the record at 0x400 would match if the false
    // entry were followed. Not finding it shows that the table really ends at 160.
    EXPECT_EQ(findSector(drivesMachine(), *drive, 162 ^ 1, 1), sectorNotFound);
    EXPECT_TRUE(parseD88Image(bytes).ok());
}

TEST(DiskDrive, WritingBeyondAShortRawImageGrowsWhatIsWrittenBack) {
    const auto bytes = filled(4096 * 2, 0);  // image tracks 0 and 1
    auto drive = driveWith(bytes, DiskImageKind::raw2d);
    ASSERT_EQ(findSector(drivesMachine(), *drive, 0, 3), 1);  // inside the file
    drive->sectorData[0] = 1;
    // The call is given only the drive, so it depends on the last findSector to know which sector
    // was written. Inside the file it marks the image as modified and leaves the size alone.
    noteSectorWritten(*drive);
    EXPECT_EQ(drive->modified, 1);
    EXPECT_EQ(drive->imageSize, 8192);

    ASSERT_EQ(findSector(drivesMachine(), *drive, 5, 2), 1);  // image track 4, beyond the end
    drive->sectorData[0] = 2;
    noteSectorWritten(*drive);
    // Image track 4, sector 2 starts at (4 * 16 + 1) * 256 = 16640, so the size grows from 8192 to
    // 16896, just enough to include the written sector.
    EXPECT_EQ(drive->imageSize, int(rawSectorOffset(4, 2) + 256));
    EXPECT_EQ(diskImageBytes(*drive)[rawSectorOffset(4, 2)], 2);
}

TEST(DiskDrive, ASectorWrittenBeyondTheEndIsGoneAfterEjectAndANewImage) {
    const auto bytes = filled(4096, 0x11);
    auto drive = driveWith(bytes, DiskImageKind::raw2d);
    ASSERT_EQ(findSector(drivesMachine(), *drive, 9, 16), 1);  // image track 8, far beyond the end
    drive->sectorData[255] = 0x5A;
    noteSectorWritten(*drive);
    clearDiskImage(*drive);
    loadDiskImage(*drive, bytes, DiskImageKind::raw2d, "again.2D");
    // This is offset (8 * 16 + 15) * 256 + 255 = 36863, far past the 4096 bytes of the file.
    // Loading has to leave zeros there, or the 0x5A of the ejected disk would appear on the new
    // one.
    EXPECT_EQ(drive->image[rawSectorOffset(8, 16) + 255], 0);
    EXPECT_EQ(drive->image[4095], 0x11);
}

}  // namespace
}  // namespace vexo
