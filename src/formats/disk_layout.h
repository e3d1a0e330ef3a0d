// Floppy disk image formats (D88 and raw 2D) and the sector lookup, as bytes.
//
// D88 (little-endian):
//   0x00 name (17 bytes, zero-terminated)   0x1A write protection, nonzero = protected
//   0x20 track table, 4 bytes per entry; entry T (T = 2 x cylinder + head, 0..163)
//        is the file offset of the track's first sector record, 0 = no track;
//        the table ends where the first track's records begin (at most 164
//        entries), since some tools write shorter tables
//   0x1C image size, 32 bits
//   sector record: 16-byte header (C, H, R, N, sector count of the track,
//        density, deleted mark, status, 5 reserved, data size s), then s bytes;
//        the track's next record follows.
// Raw 2D: sector R (1..16) of image track T (0..159: 80 cylinders, two sides)
// lies at (16 x T + R - 1) x 256.
//
// Lookups never read outside the buffer: a D88 track or record chain that
// points beyond the loaded bytes is "not found". Raw sectors beyond a short
// file read from the zero-filled rest of the drive's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/parse_result.h"

namespace vexo {

enum class DiskImageKind : int {
    none = 0,
    raw2d = 1,  // sixteen 256-byte sectors per track side, in track order
    d88 = 2,    // header, track table and self-describing sector records
};

inline constexpr std::size_t d88NameSize = 17;
inline constexpr std::size_t d88WriteProtectOffset = 0x1A;
inline constexpr std::size_t d88MediaTypeOffset = 0x1B;
inline constexpr std::size_t d88DiskSizeOffset = 0x1C;
inline constexpr std::size_t d88TrackTableOffset = 0x20;
inline constexpr int d88TableEntries = 164;                  // 2DD: 82 cylinders, two sides
inline constexpr std::size_t d88StandardHeaderSize = 0x2B0;  // 164 table entries, as tools write it
// The shortest header read: a table of 84 entries (a 2D disk's tracks).
inline constexpr std::size_t d88MinimumSize = d88TrackTableOffset + 4 * 84;
inline constexpr std::size_t d88RecordHeaderSize = 16;
inline constexpr int maxTrackIndex = d88TableEntries - 1;
inline constexpr int rawSectorsPerTrack = 16;
inline constexpr int rawSectorSize = 256;
inline constexpr int rawTrackCount = 160;  // 80 cylinders, two sides
inline constexpr std::size_t rawImageCapacity = std::size_t{rawTrackCount} * rawSectorsPerTrack * rawSectorSize;
inline constexpr int sectorNotFound = -1;
inline constexpr int randomSector = -1;  // findSector's "any sector from 1 to 16"

// File offset of a raw 2D sector (image track T, sector 1..16).
constexpr std::size_t rawSectorOffset(int imageTrack, int sector) {
    return static_cast<std::size_t>(rawSectorsPerTrack * imageTrack + sector - 1) * rawSectorSize;
}

// What a lookup found out, over a plain buffer.
struct SectorLocation {
    int sizeCode = sectorNotFound;     // N of the sector, or sectorNotFound
    bool fieldsSet = false;            // the fields below describe the last record examined
    std::array<uint8_t, 6> idField{};  // C, H, R, N, 0, 0
    int deletedMark = 0;
    uint8_t sectorStatus = 0;
    int dataSize = 0;
    std::size_t dataOffset = 0;  // of the sector's data in the buffer, when found
    bool found() const { return sizeCode != sectorNotFound; }
};

// Looks a sector up. `buffer` holds the image (for a drive, its whole
// buffer), `loadedSize` how much of it came from the file; `trackIndex` is the
// controller's index (image track = trackIndex XOR 1); `sector` is 1-based.
SectorLocation locateSector(std::span<const uint8_t> buffer, std::size_t loadedSize, DiskImageKind kind, int trackIndex,
                            int sector);

// A D88 image as a structure, for checking an image and for tools.
struct D88SectorRecord {
    uint8_t cylinder = 0;
    uint8_t head = 0;
    uint8_t record = 0;
    uint8_t sizeCode = 0;
    uint16_t sectorCount = 0;
    uint8_t density = 0;
    uint8_t deletedMark = 0;
    uint8_t status = 0;
    uint16_t dataSize = 0;
    std::size_t dataOffset = 0;
};

struct D88Track {
    int imageTrack = 0;  // 2 x cylinder + head
    uint32_t offset = 0;
    std::vector<D88SectorRecord> sectors;  // as many as the first record counts
};

struct D88Layout {
    std::string name;
    bool writeProtected = false;
    std::vector<D88Track> tracks;  // tracks present in the table, in table order
};

// The number of track table entries of a D88 image: up to the first track's
// records, at most d88TableEntries.
int d88TableLength(std::span<const uint8_t> bytes);

// Checks a whole D88 image: a header too short for the track table, a track
// or record beyond the end, or a track whose sector count is 0 is an error.
ParseResult<D88Layout> parseD88Image(std::span<const uint8_t> bytes);

// One sector to put into a built D88 image.
struct D88SectorEntry {
    uint8_t cylinder = 0;
    uint8_t head = 0;
    uint8_t record = 1;
    uint8_t sizeCode = 1;
    uint8_t density = 0;
    uint8_t deletedMark = 0;
    uint8_t status = 0;
    std::vector<uint8_t> data;
};

// Builds a D88 image (standard 0x2B0-byte header) from sectors; each track
// holds its sectors in the order given. Tracks 2 x C + H beyond 163 are left out.
std::vector<uint8_t> buildD88Image(std::span<const D88SectorEntry> sectors, bool writeProtected,
                                   std::string_view name = {});

// A new disk for the machine's drives: every track formatted with 16 sectors
// of 256 bytes that read as zeros, 40 cylinders (2D) or 80 (2DD, media type
// 0x10), both sides.
std::vector<uint8_t> blankD88Image(bool doubleDensityTracks, std::string_view name = {});

}  // namespace vexo
