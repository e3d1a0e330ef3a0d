// Test disks built in memory: sectors by logical number (processor terms; the
// image stores their complement), as D88 or raw 2D images; a small sample D88
// and a drive holding an image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/disk_layout.h"
#include "media/disk_image.h"

namespace vexo::test {

// Logical sector d lies on controller track index d / 16, sector d % 16 + 1;
// the image track is that index XOR 1.
struct LogicalDisk {
    std::map<int, std::vector<uint8_t>> sectors;  // what the processor reads

    static std::vector<uint8_t> stored(const std::vector<uint8_t>& visible) {
        std::vector<uint8_t> bytes(256, 0xFF);
        for (std::size_t i = 0; i < visible.size() && i < 256; ++i) bytes[i] = static_cast<uint8_t>(~visible[i]);
        return bytes;
    }

    std::vector<uint8_t> d88(bool writeProtected = false, std::vector<D88SectorEntry> extra = {}) const {
        std::vector<D88SectorEntry> entries;
        for (const auto& [logical, data] : sectors) {
            const int imageTrack = (logical / 16) ^ 1;
            D88SectorEntry entry;
            entry.cylinder = static_cast<uint8_t>(imageTrack / 2);
            entry.head = static_cast<uint8_t>(imageTrack & 1);
            entry.record = static_cast<uint8_t>(logical % 16 + 1);
            entry.data = stored(data);
            entries.push_back(entry);
        }
        entries.insert(entries.end(), extra.begin(), extra.end());
        return buildD88Image(entries, writeProtected, "TEST");
    }

    std::vector<uint8_t> raw() const {
        std::vector<uint8_t> image;
        for (const auto& [logical, data] : sectors) {
            const std::size_t offset = rawSectorOffset((logical / 16) ^ 1, logical % 16 + 1);
            if (image.size() < offset + 256) image.resize(offset + 256, 0xFF);
            const auto bytes = stored(data);
            std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        return image;
    }
};

// A master diskette: the boot record (logical 0) names `program` at logical
// sector `start` on; the program follows there.
inline LogicalDisk masterDisk(const std::vector<uint8_t>& program, int start = 16, int sizeField = -1) {
    LogicalDisk disk;
    std::vector<uint8_t> boot(256, 0);
    const char mark[] = "\x01IPLPRO";
    std::copy(mark, mark + 7, boot.begin());
    const int size = sizeField >= 0 ? sizeField : static_cast<int>(program.size());
    boot[0x14] = static_cast<uint8_t>(size);
    boot[0x15] = static_cast<uint8_t>(size >> 8);
    boot[0x1E] = static_cast<uint8_t>(start);
    boot[0x1F] = static_cast<uint8_t>(start >> 8);
    disk.sectors[0] = boot;
    for (std::size_t at = 0, i = 0; at < program.size(); at += 256, ++i) {
        const auto end = std::min(program.size(), at + 256);
        disk.sectors[start + static_cast<int>(i)] = std::vector<uint8_t>(
            program.begin() + static_cast<std::ptrdiff_t>(at), program.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return disk;
}

inline std::vector<uint8_t> filled(std::size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

// Two tracks: image track 0 (C0 H0) with sectors 1 and 2 and a density-0x40
// sector 3; image track 3 (C1 H1) with a deleted, CRC-marked 128-byte sector 5.
inline std::vector<uint8_t> sampleD88(bool writeProtected = false) {
    const std::vector<D88SectorEntry> sectors{
        {0, 0, 1, 1, 0, 0, 0, filled(256, 0x11)},
        {0, 0, 2, 1, 0, 0, 0, filled(256, 0x22)},
        {0, 0, 3, 1, 0x40, 0, 0, filled(256, 0x33)},
        {1, 1, 5, 0, 0, 0x10, 0xB0, filled(128, 0x55)},
    };
    return buildD88Image(sectors, writeProtected, "SAMPLE");
}

inline std::unique_ptr<DiskDrive> driveWith(std::span<const uint8_t> bytes, DiskImageKind kind) {
    auto drive = std::make_unique<DiskDrive>();
    loadDiskImage(*drive, bytes, kind, "disk.img");
    return drive;
}

inline void putLe32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace vexo::test
