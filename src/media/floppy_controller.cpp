// Floppy disk controller: registers, commands, status timing and transfers.
#include "media/floppy_controller.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/disk_image.h"

namespace vexo {

namespace {

// Runs each drive as a small state machine that advances only on port accesses. Phase 0 is idle,
// -1 idle just after selection, 1 and 2 read one or several sectors, 3 and 4 write them, and 5
// reads ID fields. A transfer command looks up its sector and sets delayCount; status reads count
// that down, and only at zero do data accesses move bytes, until bytePos reaches dataSize. Status,
// data, track and sector are latched in true form and complemented at the port, while drive and
// side select are kept as written.
constexpr uint8_t statusBusy = 0x01;
constexpr uint8_t statusDataRequest = 0x02;  // also the index pulse while idle
constexpr uint8_t statusTrack0 = 0x04;
constexpr uint8_t statusCrcError = 0x08;
constexpr uint8_t statusNotFound = 0x10;
constexpr uint8_t statusHeadLoaded = 0x20;  // deleted-data mark during reads
constexpr uint8_t statusWriteProtect = 0x40;
constexpr uint8_t statusNotReady = 0x80;
constexpr uint8_t statusLowBits = 0x3F;
constexpr int dataRequestDelay = 10;
constexpr int maxHeadTrack = 83;
constexpr int readAddressTries = 17;

IoLatches& latches(MachineContext& m) { return *m.ioLatches; }

void noteTransfer(MachineContext& m) { noteDriveTransfer(m, latches(m).fdcDrive & 3); }

// Bits 7 and 2 must both be set: 0x84 selects drive 0 ready and 0x87 drive 3 ready, but 0x80 is
// not ready. Whether the drive holds an image plays no part here.
bool ready(MachineContext& m) { return (latches(m).fdcDrive & 0x84) == 0x84; }

DiskDrive& selected(MachineContext& m) { return diskDrive(m, latches(m).fdcDrive & 3); }

// Bits 6 and 7 survive, so the not-ready and write-protect flags set by selectFdcDrive last across
// commands.
void clearLowStatus(MachineContext& m) { latches(m).fdcStatus &= static_cast<uint8_t>(~statusLowBits); }

// Looks up the drive's sector on its current track and starts the data request countdown.
bool startSector(MachineContext& m, DiskDrive& drive, int sector) {
    clearLowStatus(m);
    if (findSector(m, drive, drive.trackIndex, sector) != sectorNotFound) {
        latches(m).fdcStatus |= statusBusy;
        drive.delayCount = dataRequestDelay;
        return true;
    }
    // Leaving the transfer phase makes the data port handlers move nothing after a failed lookup,
    // so callers need not reset it themselves.
    drive.phase = 0;
    latches(m).fdcStatus |= statusNotFound;
    return false;
}

void setTrackIndex(MachineContext& m, DiskDrive& drive) {
    // The side bit is inverted: head track 5 gives index 10 with the bit set and 11 with it clear.
    drive.trackIndex = 2 * drive.headTrack + (1 - (latches(m).fdcSide & 1));
}

// Status after a positioning command.
void positioned(MachineContext& m, DiskDrive& drive) {
    clearLowStatus(m);
    latches(m).fdcStatus |= statusHeadLoaded;
    if (drive.headTrack == 0) latches(m).fdcStatus |= statusTrack0;
}

}  // namespace

void seedFdcRandom(MachineContext& m, uint32_t seed) { m.diskDrives->indexRandom.seed(seed); }

void noteDriveTransfer(MachineContext& m, int drive) {
    std::atomic<uint32_t>& count = m.diskDrives->transferCounts[static_cast<std::size_t>(drive & 3)];
    // A separate load and store is enough only while increments come from one thread at a time;
    // readers on other threads need no lock.
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint32_t fdcTransferCount(MachineContext& m, int drive) {
    return drive >= 0 && drive < driveCount
               ? m.diskDrives->transferCounts[static_cast<std::size_t>(drive)].load(std::memory_order_relaxed)
               : 0;
}

void selectFdcDrive(MachineContext& m, uint8_t value) {
    IoLatches& l = latches(m);
    l.fdcDrive = value;
    DiskDrive& drive = selected(m);
    if (ready(m)) {
        // Starts from the worst case and clears what the image allows: an empty drive gives 0xC0,
        // a protected image 0x40, a writable one 0x00.
        l.fdcStatus = statusNotReady | statusWriteProtect;
        if (drive.imageKind != DiskImageKind::none) {
            l.fdcStatus &= static_cast<uint8_t>(~statusNotReady);
            if (!isWriteProtected(drive)) l.fdcStatus &= static_cast<uint8_t>(~statusWriteProtect);
        }
        // Unlike phase 0, this value lets readFdcStatus show the write-protect bit, so a program
        // can test protection right after selecting a drive.
        drive.phase = -1;
    } else {
        drive.phase = 0;
    }
}

void writeFdcCommand(MachineContext& m, uint8_t value) {
    IoLatches& l = latches(m);
    // The high nibble of the complement picks the command: a written 0x7F becomes 0x80, a
    // single-sector read.
    const uint8_t c = static_cast<uint8_t>(~value);
    DiskDrive& drive = selected(m);
    const bool isReady = ready(m);
    switch (c >> 4) {
        case 0x0:  // restore
            drive.phase = 0;
            if (isReady) drive.headTrack = 0;
            clearLowStatus(m);
            l.fdcStatus |= statusTrack0 | statusHeadLoaded;
            return;
        case 0x1:  // seek
            drive.phase = 0;
            // The target is whatever was last latched in the data register. It is not limited
            // here; findSector later rejects an index beyond maxTrackIndex.
            if (isReady) drive.headTrack = l.fdcData;
            positioned(m, drive);
            return;
        case 0x2:  // step in
            drive.phase = 0;
            if (isReady && drive.headTrack < maxHeadTrack) ++drive.headTrack;
            positioned(m, drive);
            return;
        case 0x4:  // step out
            drive.phase = 0;
            if (isReady && drive.headTrack > 0) --drive.headTrack;
            positioned(m, drive);
            return;
        case 0x8:
        case 0x9:  // read sector(s)
            drive.phase = 0;
            if (!isReady) return;
            drive.phase = c < 0x90 ? 1 : 2;
            drive.bytePos = 0;
            setTrackIndex(m, drive);
            // The deleted-data mark shares its bit with head loaded and must be set after
            // startSector, which clears the low status bits.
            if (startSector(m, drive, drive.sectorNumber) && drive.deletedMark) l.fdcStatus |= statusHeadLoaded;
            return;
        case 0xA:
        case 0xB:  // write sector(s)
            drive.phase = 0;
            if (!isReady) return;
            drive.phase = c < 0xB0 ? 3 : 4;
            drive.bytePos = 0;
            setTrackIndex(m, drive);
            // The result can be ignored because a failed lookup has already put the phase back to
            // 0.
            startSector(m, drive, drive.sectorNumber);
            return;
        case 0xC:  // read address
            drive.phase = 0;
            if (!isReady) return;
            drive.phase = 5;
            drive.bytePos = 0;
            setTrackIndex(m, drive);
            // The sector register receives the head's track, while the drive's own sectorNumber
            // stays as it was.
            l.fdcSector = static_cast<uint8_t>(drive.headTrack);
            startSector(m, drive, randomSector);
            return;
        case 0xD:  // force interrupt: only the status bits
            clearLowStatus(m);
            return;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "??? ... Unsupported FDC command %02x\n", c);
            m.host().debugLog(text);
            drive.phase = 0;
            clearLowStatus(m);
            return;
        }
    }
}

uint8_t readFdcStatus(MachineContext& m) {
    IoLatches& l = latches(m);
    DiskDrive& drive = selected(m);
    const bool isReady = ready(m);
    uint8_t s = l.fdcStatus;
    // While idle, about one read in 1024 shows the index pulse. It goes into the returned copy
    // only, so it is not latched.
    if (isReady && drive.phase <= 0 && (m.diskDrives->indexRandom() & 1023) == 0) s |= statusDataRequest;
    switch (drive.phase) {
        case 0:
            s &= static_cast<uint8_t>(~statusWriteProtect);
            if (!isReady) s |= statusNotReady;
            break;
        case 1:
        case 2:
        case 5:
        case 3:
        case 4:
            // The copy in s was taken before this, so the tenth read still returns without the
            // request and the eleventh shows it. Data accesses are accepted as soon as the count
            // is zero.
            if (drive.delayCount > 0 && --drive.delayCount == 0) l.fdcStatus |= statusDataRequest;
            if (drive.phase != 3 && drive.phase != 4) s &= static_cast<uint8_t>(~statusWriteProtect);
            break;
        default:
            if (!isReady) s |= statusNotReady;
            break;
    }
    return static_cast<uint8_t>(~s);
}

uint8_t readFdcData(MachineContext& m) {
    IoLatches& l = latches(m);
    DiskDrive& drive = selected(m);
    if (ready(m) && (drive.phase == 1 || drive.phase == 2) && drive.delayCount == 0) {
        if (drive.bytePos < drive.dataSize && drive.sectorData) {
            l.fdcData = drive.sectorData[drive.bytePos];
            ++drive.bytePos;
            noteTransfer(m);
        }
        // Checked in the same call that delivers the last byte: with 256 bytes, the 256th read
        // ends the sector. A sector of size zero ends without delivering any.
        if (drive.bytePos >= drive.dataSize) {
            clearLowStatus(m);
            if (drive.deletedMark) l.fdcStatus |= statusHeadLoaded;
            bool ended = drive.phase == 1;
            // A data error is reported only after the sector's bytes have been handed out, and it
            // also stops a multi-sector read.
            if (drive.sectorStatus & 0x20) {
                clearLowStatus(m);
                l.fdcStatus |= statusCrcError;
                ended = true;
            }
            if (ended) {
                drive.phase = 0;
            } else {
                ++drive.sectorNumber;
                drive.bytePos = 0;
                // A multi-sector read goes on until the next number is not found; startSector then
                // ends it with the not-found status.
                if (startSector(m, drive, drive.sectorNumber) && drive.deletedMark) l.fdcStatus |= statusHeadLoaded;
            }
        }
    } else if (ready(m) && drive.phase == 5 && drive.delayCount == 0) {
        if (drive.bytePos < 6) {
            l.fdcData = drive.idField[static_cast<std::size_t>(drive.bytePos)];
            ++drive.bytePos;
        }
        if (drive.bytePos >= 6) {
            ++drive.sectorNumber;
            drive.bytePos = 0;
            clearLowStatus(m);
            // A random number may be absent from the track, so several draws are tried. The phase
            // stays 5, and further ID fields follow until another command or a drive selection
            // changes it.
            for (int i = 0; i < readAddressTries; ++i) {
                if (findSector(m, drive, drive.trackIndex, randomSector) != sectorNotFound) break;
            }
            l.fdcStatus |= statusBusy;
            drive.delayCount = dataRequestDelay;
        }
    }
    return static_cast<uint8_t>(~l.fdcData);
}

void writeFdcData(MachineContext& m, uint8_t value) {
    IoLatches& l = latches(m);
    // Latched even when no write is running, because a seek takes its target track from this
    // register.
    l.fdcData = static_cast<uint8_t>(~value);
    DiskDrive& drive = selected(m);
    if (!ready(m) || (drive.phase != 3 && drive.phase != 4) || drive.delayCount != 0) return;
    if (drive.bytePos < drive.dataSize) {
        // On a protected disk the byte is dropped but the position still advances, so the command
        // runs to its end and the image stays unchanged.
        if (!isWriteProtected(drive) && drive.sectorData) {
            drive.sectorData[drive.bytePos] = l.fdcData;
            noteSectorWritten(drive);
        }
        ++drive.bytePos;
        noteTransfer(m);
    }
    if (drive.bytePos >= drive.dataSize) {
        if (drive.phase == 3) {
            clearLowStatus(m);
            drive.phase = 0;
        } else {
            ++drive.sectorNumber;
            drive.bytePos = 0;
            startSector(m, drive, drive.sectorNumber);
        }
    }
}

uint8_t fdcPortIn(MachineContext& m, uint8_t port) {
    // Held for the whole access, so the buffer cannot be replaced between a lookup and the use of
    // sectorData by code that takes the same lock.
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    switch (port) {
        case 0xD8:
            return readFdcStatus(m);
        case 0xDA:
            return static_cast<uint8_t>(~latches(m).fdcSector);
        case 0xDB:
            return readFdcData(m);
        default:
            return 0xFF;  // D9, DC, DD
    }
}

void fdcPortOut(MachineContext& m, uint8_t port, uint8_t value) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
    IoLatches& l = latches(m);
    switch (port) {
        case 0xD8:
            writeFdcCommand(m, value);
            break;
        case 0xD9:
            l.fdcTrack = static_cast<uint8_t>(~value);
            break;
        case 0xDA:
            l.fdcSector = static_cast<uint8_t>(~value);
            // Read and write commands use the drive's own number, so the drive must be selected
            // and ready before the sector is written here.
            if (ready(m)) selected(m).sectorNumber = l.fdcSector;
            break;
        case 0xDB:
            writeFdcData(m, value);
            break;
        case 0xDC:
            selectFdcDrive(m, value);
            break;
        case 0xDD:
            // Takes effect at the next read, write or read-address command, which recomputes the
            // track index; a transfer in progress stays on its side.
            l.fdcSide = value;
            break;
        default:
            break;
    }
}

}  // namespace vexo
