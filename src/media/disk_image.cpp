// The drives' disk images: lookup into a drive's buffer, loading, the
// write-back bytes and the random sector numbers.
#include "media/disk_image.h"

#include <algorithm>
#include <random>

#include "machine/machine_context.h"
#include "media/disk_drive.h"

namespace vexo {

namespace {}  // namespace

// Connects the controller to the bytes of a drive's image. A lookup turns track and sector into a
// raw pointer into the buffer plus the sector's fields, and the controller then moves bytes
// through that pointer. Loading replaces the buffer and drops the pointer, so a new lookup must
// come before further transfers. Stored bytes are reported to noteSectorWritten, which may extend
// imageSize, the bound of both later lookups and the write-back. A failed lookup can refresh the
// fields while sectorData keeps its former target.
int findSector(MachineContext& m, DiskDrive& drive, int trackIndex, int sector) {
    if (trackIndex < 0 || trackIndex > maxTrackIndex) return sectorNotFound;
    if (sector == randomSector) sector = randomSectorNumber(m);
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
    if (drive.imageKind == DiskImageKind::none) return false;
    return drive.userWriteProtected ||
           (drive.imageKind == DiskImageKind::d88 && drive.image[d88WriteProtectOffset] != 0);
}

void loadDiskImage(DiskDrive& drive, std::span<const uint8_t> bytes, DiskImageKind kind, std::string path) {
    const std::size_t length = std::min(bytes.size(), diskImageLimit);
    // Whole, and never smaller than a full raw disk, so that raw sectors
    // beyond a short file can be read and written.
    drive.image.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    drive.image.resize(std::max(length, rawImageCapacity), 0);
    // The assign and resize above may move the buffer, which would leave the old pointer dangling.
    drive.sectorData = nullptr;
    drive.imageKind = kind;
    drive.imageSize = static_cast<int>(length);
    drive.modified = 0;
    drive.imageFile = std::move(path);
}

std::span<const uint8_t> diskImageBytes(const DiskDrive& drive) {
    const auto size = std::min(static_cast<std::size_t>(std::max(drive.imageSize, 0)), drive.image.size());
    return std::span<const uint8_t>(drive.image).first(size);
}

void noteSectorWritten(DiskDrive& drive) {
    drive.modified = 1;
    if (drive.sectorData == nullptr) return;
    const std::ptrdiff_t start = drive.sectorData - drive.image.data();
    const std::size_t capacity = drive.image.size();
    if (start < 0 || static_cast<std::size_t>(start) >= capacity) return;
    // For example, with imageSize 1000, a 256-byte sector starting at 1024 ends at 1280, so
    // imageSize becomes 1280. The cap at the buffer's size keeps diskImageBytes within the buffer.
    const std::size_t end =
        std::min(static_cast<std::size_t>(start) + static_cast<std::size_t>(std::max(drive.dataSize, 0)), capacity);
    if (end > static_cast<std::size_t>(drive.imageSize)) drive.imageSize = static_cast<int>(end);
}

// The buffer, sectorData and imageFile stay as they were; the kind none is what marks the drive as
// empty.
void clearDiskImage(DiskDrive& drive) {
    drive.imageKind = DiskImageKind::none;
    drive.imageSize = 0;
    drive.modified = 0;
}

void seedSectorRandom(MachineContext& m, uint32_t seed) { m.diskDrives->sectorRandom.seed(seed); }

int randomSectorNumber(MachineContext& m) {
    return static_cast<int>(m.diskDrives->sectorRandom() % rawSectorsPerTrack) + 1;
}

}  // namespace vexo
