// The drives' disk images: lookup into a drive's buffer, loading, the
// write-back bytes and the random sector numbers.
#include "media/disk_image.h"

#include <algorithm>
#include <random>

namespace vexo {

namespace {

std::minstd_rand sectorRandom{0x2000};

}  // namespace

int findSector(DiskDrive& drive, int trackIndex, int sector) {
    if (trackIndex < 0 || trackIndex > maxTrackIndex) return sectorNotFound;
    if (sector == randomSector) sector = randomSectorNumber();
    const SectorLocation location = locateSector(drive.image, static_cast<std::size_t>(std::max(drive.imageSize, 0)),
                                                 drive.imageKind, trackIndex, sector);
    if (location.fieldsSet) {
        drive.idField = location.idField;
        drive.deletedMark = location.deletedMark;
        drive.sectorStatus = location.sectorStatus;
        drive.dataSize = location.dataSize;
    }
    if (!location.found()) return sectorNotFound;
    drive.sectorData = drive.image.data() + location.dataOffset;
    return location.sizeCode;
}

bool isWriteProtected(const DiskDrive& drive) {
    return drive.imageKind == DiskImageKind::d88 && drive.image[d88WriteProtectOffset] != 0;
}

void loadDiskImage(DiskDrive& drive, std::span<const uint8_t> bytes, DiskImageKind kind, std::string path) {
    const std::size_t length = std::min(bytes.size(), diskImageCapacity);
    std::copy_n(bytes.begin(), length, drive.image.begin());
    const std::size_t dirtyEnd = std::min(std::max(drive.touchedEnd, length), diskImageCapacity);
    std::fill(drive.image.begin() + static_cast<std::ptrdiff_t>(length),
              drive.image.begin() + static_cast<std::ptrdiff_t>(dirtyEnd), 0);
    drive.touchedEnd = length;
    drive.imageKind = kind;
    drive.imageSize = static_cast<int>(length);
    drive.modified = 0;
    drive.imageFile = std::move(path);
}

std::span<const uint8_t> diskImageBytes(const DiskDrive& drive) {
    const auto size = static_cast<std::size_t>(std::clamp(drive.imageSize, 0, static_cast<int>(diskImageCapacity)));
    return std::span<const uint8_t>(drive.image).first(size);
}

void noteSectorWritten(DiskDrive& drive) {
    drive.modified = 1;
    if (drive.sectorData == nullptr) return;
    const std::ptrdiff_t start = drive.sectorData - drive.image.data();
    if (start < 0 || static_cast<std::size_t>(start) >= diskImageCapacity) return;
    const std::size_t end = std::min(
        static_cast<std::size_t>(start) + static_cast<std::size_t>(std::max(drive.dataSize, 0)), diskImageCapacity);
    drive.touchedEnd = std::max(drive.touchedEnd, end);
    if (end > static_cast<std::size_t>(drive.imageSize)) drive.imageSize = static_cast<int>(end);
}

void clearDiskImage(DiskDrive& drive) {
    drive.imageKind = DiskImageKind::none;
    drive.imageSize = 0;
    drive.modified = 0;
}

void seedSectorRandom(uint32_t seed) { sectorRandom.seed(seed); }

int randomSectorNumber() { return static_cast<int>(sectorRandom() % rawSectorsPerTrack) + 1; }

}  // namespace vexo
