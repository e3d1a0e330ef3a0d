// D88 and raw 2D disk images as bytes: sector lookup over a buffer,
// validation and building.
#include "formats/disk_layout.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/byte_order.h"

namespace vexo {

namespace {

// Nothing is searched here: the place follows from the numbers alone. Image track 3, sector 2
// gives (16 x 3 + 2 - 1) x 256 = 12544. The caller has ruled out negative tracks but lets indexes
// up to 163 through, so tracks 160 to 163 are turned away here.
SectorLocation locateRaw(std::span<const uint8_t> buffer, int imageTrack, int sector) {
    SectorLocation location;
    if (sector < 1 || sector > rawSectorsPerTrack || imageTrack >= rawTrackCount) return location;
    const std::size_t offset = rawSectorOffset(imageTrack, sector);
    // The whole sector must fit, and the limit is the buffer, not the loaded size. A refusal
    // leaves fieldsSet false, so no ID is reported.
    if (offset + rawSectorSize > buffer.size()) return location;
    location.fieldsSet = true;
    // A raw image stores no IDs, so one is made up from the position: track 3 becomes cylinder 1,
    // head 1.
    location.idField = {static_cast<uint8_t>(imageTrack / 2),
                        static_cast<uint8_t>(imageTrack & 1),
                        static_cast<uint8_t>(sector),
                        1,
                        0,
                        0};
    location.dataSize = rawSectorSize;
    location.dataOffset = offset;
    location.sizeCode = 1;
    return location;
}

// Follows the track table to the first record, then steps from record to record until the ID
// matches. Every bound is `loaded`, which must not exceed the buffer's size, so bytes behind the
// loaded image are not taken for records.
SectorLocation locateD88(std::span<const uint8_t> buffer, std::size_t loaded, int imageTrack, int sector) {
    SectorLocation location;
    // Behind a short table lie sector records, whose bytes must not be read as a track offset.
    if (imageTrack >= d88TableLength(buffer.first(loaded))) return location;
    const std::size_t entry = d88TrackTableOffset + 4 * static_cast<std::size_t>(imageTrack);
    std::size_t position = readLe32(buffer, entry);
    if (position == 0 || position + d88RecordHeaderSize > loaded) return location;
    // The first record's count governs the whole walk; the counts in later records are not
    // consulted.
    const int count = readLe16(buffer, position + 4);
    for (int i = 0; i < count; ++i) {
        if (position + d88RecordHeaderSize > loaded) return location;
        const std::size_t dataSize = readLe16(buffer, position + 14);
        // The fields are filled before the ID is compared, so a failed search still describes the
        // last record whose header was read. Only sizeCode tells the caller whether the sector was
        // found.
        location.fieldsSet = true;
        location.idField = {buffer[position], buffer[position + 1], buffer[position + 2], buffer[position + 3], 0, 0};
        location.deletedMark = buffer[position + 7] != 0 ? 1 : 0;
        location.sectorStatus = buffer[position + 8];
        location.dataSize = static_cast<int>(dataSize);
        const std::size_t dataOffset = position + d88RecordHeaderSize;
        if (dataOffset + dataSize > loaded) return location;  // a record cut off by the end
        // Cylinder, head and record number must match and the density byte must be 0. The size
        // code is not compared, only handed back. With duplicate IDs the first record wins.
        if (buffer[position] == imageTrack / 2 && buffer[position + 1] == (imageTrack & 1) &&
            buffer[position + 2] == sector && buffer[position + 6] == 0) {
            location.dataOffset = dataOffset;
            location.sizeCode = buffer[position + 3];
            return location;
        }
        // The stored data size sets the step, not the size code. A record at 0x2B0 with 256 data
        // bytes is followed by one at 0x2B0 + 0x10 + 0x100 = 0x3C0.
        position = dataOffset + dataSize;
    }
    return location;
}

// All arguments are unsigned, so a pattern may use only %u or %X, at most three of them. Text
// beyond 159 characters is cut off.
std::string format(const char* pattern, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

}  // namespace

// The table's end moves down to the smallest plausible offset met on the way. A track at 0x2A0
// gives (0x2A0 - 0x20) / 4 = 160 entries. With none below 0x2B0 a full header gives 164, and fewer
// than 0x20 bytes give 0.
int d88TableLength(std::span<const uint8_t> bytes) {
    std::size_t end = std::min(d88StandardHeaderSize, bytes.size());
    for (std::size_t entry = d88TrackTableOffset; entry + 4 <= end; entry += 4) {
        // An offset into the header itself is damage, not the table's end.
        const std::size_t offset = readLe32(bytes, entry);
        if (offset >= entry + 4 && offset < end) end = offset;
    }
    return end < d88TrackTableOffset ? 0 : static_cast<int>((end - d88TrackTableOffset) / 4);
}

SectorLocation locateSector(std::span<const uint8_t> buffer, std::size_t loadedSize, DiskImageKind kind, int trackIndex,
                            int sector) {
    if (trackIndex < 0 || trackIndex > maxTrackIndex) return {};
    // The controller's index has the two sides swapped: index 6 is image track 7, and index 7 is
    // track 6.
    const int imageTrack = trackIndex ^ 1;
    // locateD88 takes the first loadedSize bytes of the buffer, so the size may not exceed it.
    loadedSize = std::min(loadedSize, buffer.size());
    switch (kind) {
        case DiskImageKind::raw2d:
            return locateRaw(buffer, imageTrack, sector);
        case DiskImageKind::d88:
            return locateD88(buffer, loadedSize, imageTrack, sector);
        case DiskImageKind::none:
            break;
    }
    return {};
}

// Stricter than the lookup: the first defect ends the parse with an error carrying its byte
// position, and a layout is returned only when all tracks in the table passed.
ParseResult<D88Layout> parseD88Image(std::span<const uint8_t> bytes) {
    if (bytes.size() < d88MinimumSize) {
        return MediaError{format("D88 header truncated: %u bytes, the track table needs %u", unsigned(bytes.size()),
                                 unsigned(d88MinimumSize)),
                          bytes.size()};
    }
    D88Layout layout;
    for (std::size_t i = 0; i < d88NameSize && bytes[i] != 0; ++i) layout.name.push_back(static_cast<char>(bytes[i]));
    layout.writeProtected = bytes[d88WriteProtectOffset] != 0;

    const int tableLength = d88TableLength(bytes);
    for (int track = 0; track < tableLength; ++track) {
        const std::size_t entry = d88TrackTableOffset + 4 * static_cast<std::size_t>(track);
        const uint32_t offset = readLe32(bytes, entry);
        // An empty entry does not end the table; tracks behind it are still read.
        if (offset == 0) continue;
        if (offset + d88RecordHeaderSize > bytes.size()) {
            return MediaError{format("D88 track %u: offset 0x%X past the end of the image", unsigned(track), offset),
                              entry};
        }
        D88Track result{track, offset, {}};
        const int count = readLe16(bytes, offset + 4);
        if (count == 0) {
            return MediaError{format("D88 track %u: sector count 0", unsigned(track)), offset};
        }
        std::size_t position = offset;
        for (int i = 0; i < count; ++i) {
            if (position + d88RecordHeaderSize > bytes.size()) {
                return MediaError{format("D88 track %u, sector record %u: header past the end of the image",
                                         unsigned(track), unsigned(i)),
                                  position};
            }
            D88SectorRecord record;
            record.cylinder = bytes[position];
            record.head = bytes[position + 1];
            record.record = bytes[position + 2];
            record.sizeCode = bytes[position + 3];
            record.sectorCount = readLe16(bytes, position + 4);
            record.density = bytes[position + 6];
            record.deletedMark = bytes[position + 7];
            record.status = bytes[position + 8];
            record.dataSize = readLe16(bytes, position + 14);
            record.dataOffset = position + d88RecordHeaderSize;
            // Tested before the record is stored, so each dataOffset and dataSize in the layout
            // names bytes inside the image.
            if (record.dataOffset + record.dataSize > bytes.size()) {
                return MediaError{format("D88 track %u, sector record %u: %u data bytes past the end of the image",
                                         unsigned(track), unsigned(i), record.dataSize),
                                  position};
            }
            position = record.dataOffset + record.dataSize;
            result.sectors.push_back(record);
        }
        layout.tracks.push_back(std::move(result));
    }
    return layout;
}

// Sectors are grouped by track first, because each record header carries its track's sector count.
// The map then yields the tracks in ascending order, whatever order the sectors came in.
std::vector<uint8_t> buildD88Image(std::span<const D88SectorEntry> sectors, bool writeProtected,
                                   std::string_view name) {
    constexpr int tableEntries = static_cast<int>((d88StandardHeaderSize - d88TrackTableOffset) / 4);
    std::map<int, std::vector<const D88SectorEntry*>> tracks;
    for (const auto& sector : sectors) {
        const int track = 2 * sector.cylinder + sector.head;
        if (track < tableEntries) tracks[track].push_back(&sector);
    }
    std::vector<uint8_t> image(d88StandardHeaderSize, 0);
    // At most 16 characters are copied, so the 17th byte stays zero and ends the name.
    std::copy_n(name.begin(), std::min(name.size(), d88NameSize - 1), image.begin());
    image[d88WriteProtectOffset] = writeProtected ? 0x10 : 0x00;
    for (const auto& [track, records] : tracks) {
        // The current end of the image is where this track's first record will start, so the entry
        // must be written before the image grows.
        writeLe32(image, d88TrackTableOffset + 4 * static_cast<std::size_t>(track),
                  static_cast<uint32_t>(image.size()));
        for (const D88SectorEntry* sector : records) {
            const std::size_t header = image.size();
            // Growing may move the bytes, hence `header` is an index and not a pointer. The zero
            // fill also covers the reserved header bytes.
            image.resize(header + d88RecordHeaderSize + sector->data.size(), 0);
            image[header] = sector->cylinder;
            image[header + 1] = sector->head;
            image[header + 2] = sector->record;
            image[header + 3] = sector->sizeCode;
            writeLe16(image, header + 4, static_cast<uint16_t>(records.size()));
            image[header + 6] = sector->density;
            image[header + 7] = sector->deletedMark;
            image[header + 8] = sector->status;
            writeLe16(image, header + 14, static_cast<uint16_t>(sector->data.size()));
            std::copy(sector->data.begin(), sector->data.end(),
                      image.begin() + static_cast<std::ptrdiff_t>(header + 16));
        }
    }
    // The size is known only once all records are in.
    writeLe32(image, d88DiskSizeOffset, static_cast<uint32_t>(image.size()));
    return image;
}

// 40 cylinders make 40 x 2 x 16 = 1280 records of 272 bytes, 348848 bytes with the header; table
// entries 80 to 163 stay 0.
std::vector<uint8_t> blankD88Image(bool doubleDensityTracks, std::string_view name) {
    const int cylinders = doubleDensityTracks ? 80 : 40;
    std::vector<D88SectorEntry> sectors;
    sectors.reserve(static_cast<std::size_t>(cylinders) * 2 * rawSectorsPerTrack);
    for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (int head = 0; head < 2; ++head) {
            for (int record = 1; record <= rawSectorsPerTrack; ++record) {
                D88SectorEntry entry;
                entry.cylinder = static_cast<uint8_t>(cylinder);
                entry.head = static_cast<uint8_t>(head);
                entry.record = static_cast<uint8_t>(record);
                entry.sizeCode = 1;
                // The machine's controller inverts the data: stored FFh reads as 00h.
                entry.data.assign(rawSectorSize, 0xFF);
                sectors.push_back(std::move(entry));
            }
        }
    }
    std::vector<uint8_t> image = buildD88Image(sectors, false, name);
    // buildD88Image leaves the media type at 0, so it is patched in afterwards.
    image[d88MediaTypeOffset] = doubleDensityTracks ? 0x10 : 0x00;
    return image;
}

}  // namespace vexo
