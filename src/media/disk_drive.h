// DiskDrive: one of the four floppy drives, holding a disk image in memory.
//
// The image is read whole from its file (up to 4 MB) into a buffer of at
// least a full raw 2D disk (zero behind the file's end) and written back
// whole on request. The controller fields
// describe the transfer in progress; `sectorData` points into `image` and is
// set only by findSector (media/disk_image.h), which guarantees that
// `sectorData[0 .. dataSize-1]` lies inside the buffer; loading a new image
// replaces the buffer, so whoever loads one resets `sectorData`. A drive is
// not copyable, since that pointer refers to its own buffer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "formats/disk_layout.h"

namespace vexo {

// The largest image file a drive takes: the D88 size field is 32 bits, and
// no real floppy image comes near this.
inline constexpr std::size_t diskImageLimit = 4 * 1024 * 1024;
inline constexpr std::size_t imageFileSize = 260;  // longest path a drive keeps for write-back
inline constexpr int driveCount = 4;

struct DiskDrive {
    DiskDrive() = default;
    DiskDrive(const DiskDrive&) = delete;
    DiskDrive& operator=(const DiskDrive&) = delete;

    DiskImageKind imageKind = DiskImageKind::none;
    int modified = 0;   // 1 once a sector was written since the image was read or written back
    int imageSize = 0;  // bytes of `image` that came from the file, and raw sectors written beyond it
    std::vector<uint8_t> image = std::vector<uint8_t>(rawImageCapacity);
    std::string imageFile;  // path used for write-back
    // The user's write protection of the drive (DISK > DRIVE n > Write
    // Protect), on top of a D88 image's own flag, which is kept as it is.
    bool userWriteProtected = false;

    // Controller fields of the sector transfer on this drive.
    int phase = 0;  // 0 idle, 1/2 read one/several, 3/4 write one/several, 5 read address, -1 just selected
    int delayCount = 0;
    int bytePos = 0;
    int headTrack = 0;
    int trackIndex = 0;
    int sectorNumber = 0;
    uint8_t* sectorData = nullptr;
    std::array<uint8_t, 6> idField{};  // cylinder, head, record, size code, 0, 0
    int deletedMark = 0;
    uint8_t sectorStatus = 0;
    int dataSize = 0;
};

// The four drives and the controller's choices, one record per machine.
struct DiskDrives {
    std::array<DiskDrive, driveCount> drives;
    // Guards the drives' images against the UI thread while the processor reads them.
    std::recursive_mutex mutex;
    std::atomic<int> selectedDrive{0};
    std::atomic<int> bootDrive{-1};
    std::array<std::atomic<uint32_t>, driveCount> transferCounts{};
    std::minstd_rand indexRandom{0x80B};
    std::minstd_rand sectorRandom{0x2000};
};

}  // namespace vexo
