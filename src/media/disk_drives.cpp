// The four drives: insert, write-back, eject, the disk boot and the reset.
#include "media/disk_drives.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/file_io.h"
#include "formats/file_kinds.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "media/disk_image.h"
#include "media/floppy_controller.h"

namespace vexo {

namespace {

constexpr uint8_t masterMark[7] = {0x01, 'I', 'P', 'L', 'P', 'R', 'O'};
constexpr uint16_t bootCopyAddress = 0x4F00;
constexpr uint16_t bootSizeAddress = 0x4F14;
constexpr uint16_t bootStartAddress = 0x4F1E;

std::array<DiskDrive, driveCount>& drives(MachineContext& m) { return m.diskDrives->drives; }

int clampDrive(int drive) { return drive & 3; }

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[600];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

void warn(MachineContext& m, const std::string& text) {
    reportDeviceEvent(m, {DeviceEventKind::diskProblem, diskCaption, text, MessageIcon::warning});
}

// Stores the complement of a found sector's 256 bytes in a 64 KB memory;
// bytes the buffer does not hold read as zero.
void copySectorToRam(const DiskDrive& drive, uint8_t* ram, uint16_t address) {
    uint8_t sector[256] = {};
    const auto capacity = static_cast<std::ptrdiff_t>(drive.image.size());
    const std::ptrdiff_t offset = drive.sectorData - drive.image.data();
    const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(offset, 0, capacity);
    const std::ptrdiff_t to = std::clamp<std::ptrdiff_t>(offset + 256, 0, capacity);
    if (to > from) {
        std::memcpy(sector + (from - offset), drive.image.data() + from, static_cast<std::size_t>(to - from));
    }
    for (int i = 0; i < 256; ++i) ram[(address + i) & 0xFFFF] = static_cast<uint8_t>(~sector[i]);
}

// Reads a master diskette's boot program into a 64 KB memory, as the disk
// boot does; the message when the drive's image cannot boot.
std::string readBootProgram(MachineContext& m, DiskDrive& drive, uint8_t* ram) {
    if (findSector(m, drive, 0, 1) != 1) return "Boot sector not found.";
    copySectorToRam(drive, ram, bootCopyAddress);
    if (std::memcmp(ram + bootCopyAddress, masterMark, sizeof masterMark) != 0) return "This diskette is not master.";
    const int size = ram[bootSizeAddress] | ram[bootSizeAddress + 1] << 8;
    const int start = ram[bootStartAddress] | ram[bootStartAddress + 1] << 8;
    int count = (size + 255) / 256;
    if (count == 0) count = 256;
    for (int i = 0; i < count; ++i) {
        const int logical = start + i;
        if (findSector(m, drive, logical / 16, (logical & 15) + 1) != 1) return "Disk data read error";
        copySectorToRam(drive, ram, static_cast<uint16_t>(256 * i));
    }
    return {};
}

// Puts checked image bytes into a drive; a transfer on the old image ends here.
void placeImage(MachineContext& m, int drive, std::span<const uint8_t> bytes, DiskImageKind kind,
                const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    DiskDrive& d = drives(m)[drive];
    loadDiskImage(d, bytes, kind, path);
    d.phase = 0;
    d.sectorData = d.image.data();
    d.dataSize = 0;
}

enum class WriteBack { nothing, written, failed };

// The write-back itself, lock held by the caller; the message text on failure.
WriteBack writeBackLocked(MachineContext& m, int index, std::string& message) {
    DiskDrive& drive = drives(m)[index];
    if (drive.imageKind == DiskImageKind::none || drive.modified == 0) return WriteBack::nothing;
    switch (replaceFileBytes(drive.imageFile, diskImageBytes(drive), InputOverwrite::allowed)) {
        case FileWriteResult::ok:
            drive.modified = 0;
            return WriteBack::written;
        case FileWriteResult::openError:
            message = format("Drive %d image file \"%s\" write open error ", index + 1, drive.imageFile.c_str());
            return WriteBack::failed;
        case FileWriteResult::permissionDenied:
            // A read-only image stays as it is; the changes stay in the drive.
            message = format("Drive %d image file \"%s\" is read-only and was not written back: Permission denied",
                             index + 1, drive.imageFile.c_str());
            return WriteBack::failed;
        case FileWriteResult::writeError:
        case FileWriteResult::isInput:  // its own image may be written back
            break;
    }
    message = format("Drive %d image file \"%s\" write data error ", index + 1, drive.imageFile.c_str());
    return WriteBack::failed;
}

}  // namespace

DiskDrive& diskDrive(MachineContext& m, int drive) { return drives(m)[clampDrive(drive)]; }

std::recursive_mutex& driveMutex(MachineContext& m) { return m.diskDrives->mutex; }

DiskImageFile readDiskImageFile(const std::string& path, bool isD88) {
    DiskImageFile result;
    result.kind = isD88 ? DiskImageKind::d88 : DiskImageKind::raw2d;
    // One byte more than a drive takes tells a larger file from one at the limit.
    auto bytes = readFileBytes(path, diskImageLimit + 1);
    if (!bytes) {
        // A folder or a pipe is named as such; anything else could not be opened.
        const FileType type = fileTypeOf(path);
        result.problem = type == FileType::folder || type == FileType::other ? fileTypeProblem(path)
                                                                             : "Disk image file read open error";
        return result;
    }
    if (bytes->size() > diskImageLimit) {
        // Held only in part, a write-back would cut the file short.
        result.problem =
            format("Disk image \"%s\" is larger than a drive holds (4 MB); it was not inserted", path.c_str());
        return result;
    }
    if (isD88) {
        if (const auto layout = parseD88Image(*bytes); !layout) {
            if (bytes->size() < d88MinimumSize) {
                // Not even a track table: nothing of it can be read.
                result.problem =
                    format("Disk image \"%s\" cannot be used: %s", path.c_str(), layout.error().message.c_str());
                return result;
            }
            result.damage = layout.error().message;
        }
    }
    result.bytes = std::move(*bytes);
    return result;
}

std::string masterDiskProblem(MachineContext& m, const DiskImageFile& image) {
    auto drive = std::make_unique<DiskDrive>();
    loadDiskImage(*drive, image.bytes, image.kind, {});
    std::vector<uint8_t> ram(mainRamSize);
    return readBootProgram(m, *drive, ram.data());
}

bool confirmReplacingModifiedImage(MachineContext& m, int drive) {
    drive = clampDrive(drive);
    std::string oldPath;
    bool askFirst;
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        const DiskDrive& d = drives(m)[drive];
        askFirst = d.imageKind != DiskImageKind::none && d.modified == 1;
        oldPath = d.imageFile;
    }
    if (!askFirst) return true;
    const MessageAnswer answer =
        reportDeviceEvent(m, {DeviceEventKind::modifiedDiskReplaced, diskCaption,
                              format("Drive %d image is modified. Write back to \"%s\" ?", drive + 1, oldPath.c_str()),
                              MessageIcon::question, MessageButtons::yesNo});
    // When the user wants the changes kept and they cannot be written, keep
    // the modified image rather than lose it under the new one.
    return answer != MessageAnswer::yes || writeBackDisk(m, drive);
}

void insertCheckedImage(MachineContext& m, int drive, const DiskImageFile& image, const std::string& path) {
    drive = clampDrive(drive);
    placeImage(m, drive, image.bytes, image.kind, path);
    if (!image.damage.empty()) {
        // Still inserted: the sound tracks stay readable; the damaged ones read as "not found".
        warn(m, format("Drive %d image \"%s\" is damaged: %s", drive + 1, path.c_str(), image.damage.c_str()));
    }
}

bool insertDisk(MachineContext& m, int drive, const std::string& path, bool isD88) {
    drive = clampDrive(drive);
    // The file is read and checked before the drive is touched or anything asked.
    const DiskImageFile image = readDiskImageFile(path, isD88);
    if (!image.problem.empty()) {
        warn(m, image.problem);
        return false;
    }
    if (!confirmReplacingModifiedImage(m, drive)) return false;
    insertCheckedImage(m, drive, image, path);
    noteInputFile(path, "a disk image in a drive");  // written back only as its drive's image
    return true;
}

bool insertDiskByName(MachineContext& m, int drive, const std::string& path) {
    return insertDisk(m, drive, path, fileKindFromName(path) == FileKind::d88DiskImage);
}

bool writeBackDisk(MachineContext& m, int drive) {
    drive = clampDrive(drive);
    std::string message;
    WriteBack result;
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        result = writeBackLocked(m, drive, message);
    }
    if (result == WriteBack::failed) warn(m, message);
    return result == WriteBack::written;
}

void ejectDisk(MachineContext& m, int drive) {
    drive = clampDrive(drive);
    std::string message;
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        if (writeBackLocked(m, drive, message) != WriteBack::failed) {
            DiskDrive& d = drives(m)[drive];
            clearDiskImage(d);
            d.phase = 0;
            return;
        }
    }
    // The changes could not be saved: the image stays so the user can retry.
    warn(m, message);
}

bool bootSector(MachineContext& m) {
    std::string message;
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        const int index = m.diskDrives->bootDrive.load();
        if (index < 0 || index >= driveCount) {
            message = "Boot sector not found.";
        } else {
            message = readBootProgram(m, drives(m)[index], m.mainRam);
            noteDriveTransfer(m, index);  // the drive was read, as the lamp shows
        }
    }
    if (message.empty()) return true;
    warn(m, message);
    return false;
}

bool bootFromDisk(MachineContext& m) {
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        int first = -1;
        for (int i = 0; i < driveCount && first < 0; ++i) {
            if (drives(m)[i].imageKind != DiskImageKind::none) first = i;
        }
        if (first < 0) return false;
        m.diskDrives->bootDrive = first;
    }
    if (bootSector(m)) return true;
    resetDrives(m);
    return false;
}

bool insertAndBoot(MachineContext& m, int drive, const std::string& path, bool isD88) {
    if (!insertDisk(m, drive, path, isD88)) return false;
    m.diskDrives->bootDrive = m.diskDrives->selectedDrive.load();
    if (bootSector(m)) return true;
    resetDrives(m);
    return false;
}

void resetDrives(MachineContext& m) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    m.diskDrives->bootDrive = -1;
    if (m.ioLatches) {
        IoLatches& l = *m.ioLatches;
        l.fdcStatus = l.fdcTrack = l.fdcSector = l.fdcData = l.fdcDrive = l.fdcSide = 0;
    }
    for (DiskDrive& d : drives(m)) clearDiskImage(d);
}

bool driveHasImage(MachineContext& m, int drive) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    return diskDrive(m, drive).imageKind != DiskImageKind::none;
}

bool driveModified(MachineContext& m, int drive) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    const DiskDrive& d = diskDrive(m, drive);
    return d.imageKind != DiskImageKind::none && d.modified != 0;
}

std::string driveImagePath(MachineContext& m, int drive) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    const DiskDrive& d = diskDrive(m, drive);
    return d.imageKind != DiskImageKind::none ? d.imageFile : std::string();
}

bool diskCommand(MachineContext& m, int command) {
    if (command >= commandWriteBackDisk1 && command < commandWriteBackDisk1 + driveCount) {
        writeBackDisk(m, command - commandWriteBackDisk1);
        return true;
    }
    if (command >= commandEjectDisk1 && command < commandEjectDisk1 + driveCount) {
        ejectDisk(m, command - commandEjectDisk1);
        return true;
    }
    return false;
}

void setDriveWriteProtected(MachineContext& m, int drive, bool on) {
    std::lock_guard lock(driveMutex(m));
    diskDrive(m, drive & 3).userWriteProtected = on;
}

bool driveWriteProtected(MachineContext& m, int drive) {
    std::lock_guard lock(driveMutex(m));
    return diskDrive(m, drive & 3).userWriteProtected;
}

}  // namespace vexo
