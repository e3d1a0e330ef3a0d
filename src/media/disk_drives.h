// The four floppy drives: inserting, writing back and ejecting disk images,
// and booting from a master diskette.
//
// Images live in the drives' fixed 512 KB buffers (media/disk_drive.h). The
// DISK menu works from the window thread while the floppy controller uses the
// same buffers on the processor thread, so every access to a drive goes
// through driveMutex(m); an insert or eject also abandons a transfer in
// progress on that drive. Message boxes are shown with the lock released.
//
// A write-back replaces the image's file through a temporary file and a
// rename: a failure leaves the old file intact and the drive still modified.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "media/disk_drive.h"

namespace vexo {

struct MachineContext;

inline constexpr const char* diskCaption = "DISK UNIT";

// The drives 0-3 (shown to the user as 1-4) and their lock.
DiskDrive& diskDrive(MachineContext& m, int drive);
std::recursive_mutex& driveMutex(MachineContext& m);

// The drive the boot menu chose (0-3); the loader boots disk images from it.
// The drive the disk boot reads, -1 = none.

// An image file read and checked before any drive is touched. `problem` says
// why it cannot be used: it cannot be read, it is larger than a drive holds
// (a write-back would cut it), or a D88 file too short for its track table.
// `damage` describes a D88 image that is inserted all the same (its sound
// tracks stay readable).
struct DiskImageFile {
    std::vector<uint8_t> bytes;
    DiskImageKind kind = DiskImageKind::none;
    std::string problem;
    std::string damage;
};
DiskImageFile readDiskImageFile(const std::string& path, bool isD88);
// Why a checked image cannot boot ("Boot sector not found.", "This diskette
// is not master.", "Disk data read error"); empty when it can.
std::string masterDiskProblem(MachineContext& m, const DiskImageFile& image);
// When the drive holds a modified image, asks whether to write it back
// first. False when the user said Yes and the write-back failed (after its
// message): the modified image must then stay.
bool confirmReplacingModifiedImage(MachineContext& m, int drive);
// Puts a checked image into a drive (any transfer on the old one ends) and
// warns about its damage, if any.
void insertCheckedImage(MachineContext& m, int drive, const DiskImageFile& image, const std::string& path);

// Puts the image file at path into a drive: reads and checks it, then asks
// about a modified image in the drive (confirmReplacingModifiedImage). False
// with one message when the file cannot be used, and false when the
// write-back the user asked for failed; the old image then stays.
bool insertDisk(MachineContext& m, int drive, const std::string& path, bool isD88);
// The same, with the format chosen by the extension (.d88/.d20 D88, else raw 2D).
bool insertDiskByName(MachineContext& m, int drive, const std::string& path);
// Writes a modified image back over its file; false (and nothing done) when
// the drive is empty or unmodified, false with a message when writing fails.
bool writeBackDisk(MachineContext& m, int drive);
// Writes a modified image back without asking, then empties the drive. When
// that write-back fails the image stays in the drive, after the message.
void ejectDisk(MachineContext& m, int drive);

// Reads the boot program of drive m.diskDrives->bootDrive into main RAM; messages on failure.
bool bootSector(MachineContext& m);
// Boots from the first drive holding an image; on failure resets all drives.
bool bootFromDisk(MachineContext& m);
// Inserts an image into a drive and boots from drive m.diskDrives->selectedDrive.
bool insertAndBoot(MachineContext& m, int drive, const std::string& path, bool isD88);
// Drops every image without write-back and zeroes the controller registers.
void resetDrives(MachineContext& m);

// What the DISK menu shows (check marks, enabled items).
bool driveHasImage(MachineContext& m, int drive);
bool driveModified(MachineContext& m, int drive);
// The user's write protection of a drive: the controller then refuses writes
// with the write-protect status, as a real drive does with a protected disk.
void setDriveWriteProtected(MachineContext& m, int drive, bool on);
bool driveWriteProtected(MachineContext& m, int drive);
std::string driveImagePath(MachineContext& m, int drive);

// The DISK menu's write-back and eject commands: 404-407 write back drive
// 1-4, 408-411 eject drive 1-4. Insert (400-403) needs the session's file
// dialog first and then insertDiskByName. False for other numbers.
inline constexpr int commandInsertDisk1 = 400;
inline constexpr int commandWriteBackDisk1 = 404;
inline constexpr int commandEjectDisk1 = 408;
bool diskCommand(MachineContext& m, int command);

}  // namespace vexo
