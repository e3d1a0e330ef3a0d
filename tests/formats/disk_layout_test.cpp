// Parsing D88 images: the layout of every track and sector, and hostile images
// that must be refused without any lookup reading outside the file.
#include "formats/disk_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "disk_helpers.h"
#include "host/quiet_platform.h"
#include "machine/machine_context.h"
#include "media/disk_image.h"
#include "system/machine_setup.h"

namespace vexo {
namespace {

using test::driveWith;
using test::putLe32;
using test::sampleD88;

// Hostile D88 images: each corrupts the sample, then every lookup stays inside the buffer.
struct HostileCase {
    const char* what;
    // Changes the image in place and may shorten it; a plain function pointer is enough because
    // the lambdas below capture nothing.
    void (*corrupt)(std::vector<uint8_t>&);
    // Lets GoogleTest print a case by its description instead of by the raw bytes of the struct.
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }
};

class HostileD88 : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileD88, IsAnErrorAndLookupsStayInBounds) {
    auto bytes = sampleD88();
    GetParam().corrupt(bytes);
    EXPECT_FALSE(parseD88Image(bytes).ok()) << GetParam().what;

    // Over a bare buffer of exactly the file's size...
    for (int t = -1; t <= 85; ++t) {
        // The ranges run past both ends on purpose: track -1 and sector 0 are asked for as well.
        for (int s = 0; s <= 17; ++s) {
            const auto location = locateSector(bytes, bytes.size(), DiskImageKind::d88, t, s);
            if (location.found()) {
                // The end is one past the last byte, so it may equal the file size. A lookup that
                // finds nothing is fine as well; only a sector reaching past the end fails.
                EXPECT_LE(location.dataOffset + static_cast<std::size_t>(location.dataSize), bytes.size());
            }
        }
    }
    // ...and in a drive, where the image track 0 lookups of the sample must fail.
    QuietPlatform host;
    const std::unique_ptr<MachineContext> m = makeMachine(host, 4000);
    auto drive = driveWith(bytes, DiskImageKind::d88);
    for (int s = 1; s <= 3; ++s) {
        // findSector leaves its result in the drive, so sectorData and dataSize are looked at only
        // after a hit.
        const int found = findSector(*m, *drive, 1, s);
        if (found != sectorNotFound) {
            EXPECT_LE(drive->sectorData + drive->dataSize, drive->image.data() + drive->imageSize);
        }
    }
}

// 0x20 is the first entry of the track table, four bytes low byte first. The offsets added to the
// header size fall in the first sector record: bytes 4 and 5 are the sector count, 14 and 15 the
// data size, so FF FF claims 65535 of either. Cutting at 0x40 leaves 32 bytes of the table, eight
// entries, and header + 8 stops before the size field.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileD88,
    ::testing::Values(
        HostileCase{"track offset past the end", [](auto& b) { putLe32(b, 0x20, 0x7FFFFFF0); }},
        HostileCase{"track offset at the last byte", [](auto& b) { putLe32(b, 0x20, uint32_t(b.size() - 1)); }},
        HostileCase{"track offset 0xFFFFFFFF", [](auto& b) { putLe32(b, 0x20, 0xFFFFFFFF); }},
        HostileCase{"huge sector size",
                    [](auto& b) { b[d88StandardHeaderSize + 14] = 0xFF, b[d88StandardHeaderSize + 15] = 0xFF; }},
        HostileCase{"huge sector count",
                    [](auto& b) { b[d88StandardHeaderSize + 4] = 0xFF, b[d88StandardHeaderSize + 5] = 0xFF; }},
        HostileCase{"sector count zero",
                    [](auto& b) { b[d88StandardHeaderSize + 4] = 0, b[d88StandardHeaderSize + 5] = 0; }},
        HostileCase{"file cut inside the last sector", [](auto& b) { b.resize(b.size() - 10); }},
        HostileCase{"file cut inside a record header", [](auto& b) { b.resize(d88StandardHeaderSize + 8); }},
        HostileCase{"header cut inside the track table", [](auto& b) { b.resize(0x40); }},
        HostileCase{"only eight bytes", [](auto& b) { b.resize(8); }}));

// The seed is fixed, so every run sees the same 40 images and a failure can be repeated.
TEST(HostileD88Drive, RandomBytesNeverReadOutsideTheImage) {
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        // Sizes go from 1024 to 3071 bytes. The 84 track entries written below end at 0x20 + 4 *
        // 84 = 0x170, so they fit in the smallest image.
        std::vector<uint8_t> bytes(0x400 + random() % 0x800);
        // About seven bytes in eight are 0 to 3, which makes small counts and sizes common and
        // lets some walks get past the first record; the rest can be anything.
        for (auto& b : bytes) b = static_cast<uint8_t>(random() % 8 == 0 ? random() : random() % 4);
        // Point some track entries into the file so that record walks happen.
        for (int t = 0; t < 84; ++t) putLe32(bytes, 0x20 + 4 * t, uint32_t(random() % (bytes.size() + 64)));
        for (int t = 0; t <= maxTrackIndex; ++t) {
            for (int s = 0; s <= 4; ++s) {
                const auto location = locateSector(bytes, bytes.size(), DiskImageKind::d88, t, s);
                if (location.found()) {
                    ASSERT_LE(location.dataOffset + static_cast<std::size_t>(location.dataSize), bytes.size());
                }
            }
        }
        // The result is ignored because random bytes may or may not parse; the call only has to
        // return.
        parseD88Image(bytes);
    }
}

TEST(D88Layout, DescribesEveryTrackAndSector) {
    const auto bytes = sampleD88(true);
    const auto layout = parseD88Image(bytes);
    ASSERT_TRUE(layout.ok()) << layout.error().message;
    EXPECT_EQ(layout->name, "SAMPLE");
    EXPECT_TRUE(layout->writeProtected);
    // Only tracks present in the image are listed, so the position in the list is not the track
    // number: the second entry is image track 3.
    ASSERT_EQ(layout->tracks.size(), 2u);
    EXPECT_EQ(layout->tracks[0].imageTrack, 0);
    EXPECT_EQ(layout->tracks[0].offset, d88StandardHeaderSize);
    ASSERT_EQ(layout->tracks[0].sectors.size(), 3u);
    EXPECT_EQ(layout->tracks[0].sectors[2].density, 0x40);
    EXPECT_EQ(layout->tracks[0].sectors[0].sectorCount, 3);
    EXPECT_EQ(layout->tracks[1].imageTrack, 3);
    // at() throws if the track has no sectors; the sector count of this track is not checked
    // beforehand.
    const auto& sector = layout->tracks[1].sectors.at(0);
    EXPECT_EQ(sector.record, 5);
    EXPECT_EQ(sector.deletedMark, 0x10);
    EXPECT_EQ(sector.status, 0xB0);
    EXPECT_EQ(sector.dataSize, 128);
    // dataOffset counts from the start of the file, not of the track, so it indexes the image
    // directly.
    EXPECT_EQ(bytes[sector.dataOffset], 0x55);
    EXPECT_EQ(readLe32(bytes, d88DiskSizeOffset), bytes.size());
}

}  // namespace
}  // namespace vexo
