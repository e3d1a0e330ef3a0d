/*
 * Finds where a snapshot block lies by adding up the sizes of the blocks before it, and tells a
 * file's version from its header text. The version number selects the layout, with the timer block
 * left out for 1.0. Any other number gets the full layout, so callers must rule out
 * snapshotUnknown before asking for places or sizes.
 */
#include "formats/snapshot_layout.h"

#include <cstring>
#include <iterator>

namespace vexo {

namespace {

constexpr size_t blockCount = static_cast<size_t>(SnapshotBlock::count);

// The enum's values index the size table, so a block added to one must be added to the other.
static_assert(std::size(snapshotBlockSizes) == blockCount);
static_assert(snapshotBlockSizes[0] == snapshotHeaderSize);

constexpr size_t sizeOfVersion(int version) {
    size_t total = 0;
    for (size_t i = 0; i < blockCount; ++i) {
        if (version == snapshotVersion10 && i == static_cast<size_t>(SnapshotBlock::intervalTimer)) continue;
        total += snapshotBlockSizes[i];
    }
    return total;
}
static_assert(sizeOfVersion(snapshotVersion11) == 146605);
static_assert(sizeOfVersion(snapshotVersion12) == 146605);
static_assert(sizeOfVersion(snapshotVersion10) == 146557);

}  // namespace

SnapshotBlockPlace snapshotBlockPlace(int version, SnapshotBlock block) {
    size_t offset = 0;
    const size_t wanted = static_cast<size_t>(block);
    for (size_t i = 0; i < blockCount; ++i) {
        size_t size = snapshotBlockSizes[i];
        // Zeroing the size instead of skipping the block lets a query for the timer still return
        // its place: offset 25, size 0.
        if (version == snapshotVersion10 && i == static_cast<size_t>(SnapshotBlock::intervalTimer)) size = 0;
        if (i == wanted) return {offset, size};
        offset += size;
    }
    return {offset, 0};
}

size_t snapshotFileSize(int version) { return sizeOfVersion(version); }

int checkSnapshotHeader(std::span<const uint8_t> header) {
    // Must come first, as the comparison below reads all 25 bytes.
    if (header.size() < snapshotHeaderSize) return snapshotUnknown;
    // Compared as zero-terminated text, so byte 24 must be the 0.
    const auto matches = [&](const char* text) { return std::memcmp(header.data(), text, snapshotHeaderSize) == 0; };
    if (matches(snapshotHeaderV10)) return snapshotVersion10;
    if (matches(snapshotHeaderV11)) return snapshotVersion11;
    if (matches(snapshotHeaderV12)) return snapshotVersion12;
    return snapshotUnknown;
}

}  // namespace vexo
