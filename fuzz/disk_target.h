// Shared body of the disk image targets: the structure parser, the sector
// lookup over every track index and sector number (plus a few out of range)
// on the drive's buffer, and a boot through the loader.
#pragma once

#include <mutex>

#include "boot/loader.h"
#include "fuzz_machine.h"
#include "media/disk_drives.h"
#include "media/disk_image.h"

namespace vexo::fuzz {

inline void checkFound(const DiskDrive& drive, int sizeCode) {
    if (sizeCode == sectorNotFound) return;
    const uint8_t* begin = drive.image.data();
    if (drive.sectorData == nullptr || drive.dataSize < 0 || drive.sectorData < begin ||
        drive.sectorData + drive.dataSize > begin + drive.image.size())
        __builtin_trap();
    // Touch the sector's first and last bytes, as the controller's transfer
    // does (the range check above covers those between).
    if (drive.dataSize > 0) {
        volatile uint8_t sum = drive.sectorData[0];
        sum = static_cast<uint8_t>(sum + drive.sectorData[drive.dataSize - 1]);
    }
}

inline void runDiskTarget(const uint8_t* data, size_t size, bool isD88) {
    MachineContext& m = fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    const DiskImageKind kind = isD88 ? DiskImageKind::d88 : DiskImageKind::raw2d;
    if (isD88) {
        if (const auto layout = parseD88Image(bytes); layout) {
            for (const D88Track& track : layout->tracks) {
                for (const D88SectorRecord& s : track.sectors) {
                    if (s.dataOffset + s.dataSize > size) __builtin_trap();
                }
            }
        }
    }
    const std::string path = writeScratchFile(isD88 ? "disk.d88" : "disk.2d", bytes);
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        DiskDrive& drive = diskDrive(m, 1);
        loadDiskImage(drive, bytes, kind, path);
        static const int extraTracks[] = {-1, 84, 85, 255, 4111};
        static const int extraSectors[] = {0, 17, 255, -1};
        for (int track = 0; track <= maxTrackIndex; ++track) {
            for (int sector = 1; sector <= rawSectorsPerTrack; ++sector) {
                checkFound(drive, findSector(m, drive, track, sector));
            }
        }
        for (int track : {0, 1, maxTrackIndex}) {
            for (int sector : extraSectors) checkFound(drive, findSector(m, drive, track, sector));
        }
        for (int track : extraTracks) checkFound(drive, findSector(m, drive, track, 1));
        (void)isWriteProtected(drive);
        clearDiskImage(drive);
    }
    m.diskDrives->selectedDrive.store(0);
    loadOrRefuse(path);
    resetDrives(m);
}

}  // namespace vexo::fuzz
