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

std::minstd_rand indexRandom{0x80B};

IoLatches& latches() { return *machine().ioLatches; }

std::array<std::atomic<uint32_t>, driveCount> transferCounts{};

void noteTransfer() { noteDriveTransfer(latches().fdcDrive & 3); }

bool ready() { return (latches().fdcDrive & 0x84) == 0x84; }

DiskDrive& selected() { return diskDrive(latches().fdcDrive & 3); }

void clearLowStatus() { latches().fdcStatus &= static_cast<uint8_t>(~statusLowBits); }

// Looks up the drive's sector on its current track and starts the data request countdown.
bool startSector(DiskDrive& drive, int sector) {
    clearLowStatus();
    if (findSector(drive, drive.trackIndex, sector) != sectorNotFound) {
        latches().fdcStatus |= statusBusy;
        drive.delayCount = dataRequestDelay;
        return true;
    }
    drive.phase = 0;
    latches().fdcStatus |= statusNotFound;
    return false;
}

void setTrackIndex(DiskDrive& drive) { drive.trackIndex = 2 * drive.headTrack + (1 - (latches().fdcSide & 1)); }

// Status after a positioning command.
void positioned(DiskDrive& drive) {
    clearLowStatus();
    latches().fdcStatus |= statusHeadLoaded;
    if (drive.headTrack == 0) latches().fdcStatus |= statusTrack0;
}

}  // namespace

void seedFdcRandom(uint32_t seed) { indexRandom.seed(seed); }

void noteDriveTransfer(int drive) {
    std::atomic<uint32_t>& count = transferCounts[static_cast<std::size_t>(drive & 3)];
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint32_t fdcTransferCount(int drive) {
    return drive >= 0 && drive < driveCount
               ? transferCounts[static_cast<std::size_t>(drive)].load(std::memory_order_relaxed)
               : 0;
}

void selectFdcDrive(uint8_t value) {
    IoLatches& l = latches();
    l.fdcDrive = value;
    DiskDrive& drive = selected();
    if (ready()) {
        l.fdcStatus = statusNotReady | statusWriteProtect;
        if (drive.imageKind != DiskImageKind::none) {
            l.fdcStatus &= static_cast<uint8_t>(~statusNotReady);
            if (!isWriteProtected(drive)) l.fdcStatus &= static_cast<uint8_t>(~statusWriteProtect);
        }
        drive.phase = -1;
    } else {
        drive.phase = 0;
    }
}

void writeFdcCommand(uint8_t value) {
    IoLatches& l = latches();
    const uint8_t c = static_cast<uint8_t>(~value);
    DiskDrive& drive = selected();
    const bool isReady = ready();
    switch (c >> 4) {
        case 0x0:  // restore
            drive.phase = 0;
            if (isReady) drive.headTrack = 0;
            clearLowStatus();
            l.fdcStatus |= statusTrack0 | statusHeadLoaded;
            return;
        case 0x1:  // seek
            drive.phase = 0;
            if (isReady) drive.headTrack = l.fdcData;
            positioned(drive);
            return;
        case 0x2:  // step in
            drive.phase = 0;
            if (isReady && drive.headTrack < maxHeadTrack) ++drive.headTrack;
            positioned(drive);
            return;
        case 0x4:  // step out
            drive.phase = 0;
            if (isReady && drive.headTrack > 0) --drive.headTrack;
            positioned(drive);
            return;
        case 0x8:
        case 0x9:  // read sector(s)
            drive.phase = 0;
            if (!isReady) return;
            drive.phase = c < 0x90 ? 1 : 2;
            drive.bytePos = 0;
            setTrackIndex(drive);
            if (startSector(drive, drive.sectorNumber) && drive.deletedMark) l.fdcStatus |= statusHeadLoaded;
            return;
        case 0xA:
        case 0xB:  // write sector(s)
            drive.phase = 0;
            if (!isReady) return;
            drive.phase = c < 0xB0 ? 3 : 4;
            drive.bytePos = 0;
            setTrackIndex(drive);
            startSector(drive, drive.sectorNumber);
            return;
        case 0xC:  // read address
            drive.phase = 0;
            if (!isReady) return;
            drive.phase = 5;
            drive.bytePos = 0;
            setTrackIndex(drive);
            l.fdcSector = static_cast<uint8_t>(drive.headTrack);
            startSector(drive, randomSector);
            return;
        case 0xD:  // force interrupt: only the status bits
            clearLowStatus();
            return;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "??? ... Unsupported FDC command %02x\n", c);
            platform().debugLog(text);
            drive.phase = 0;
            clearLowStatus();
            return;
        }
    }
}

uint8_t readFdcStatus() {
    IoLatches& l = latches();
    DiskDrive& drive = selected();
    const bool isReady = ready();
    uint8_t s = l.fdcStatus;
    if (isReady && drive.phase <= 0 && (indexRandom() & 1023) == 0) s |= statusDataRequest;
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
            if (drive.delayCount > 0 && --drive.delayCount == 0) l.fdcStatus |= statusDataRequest;
            if (drive.phase != 3 && drive.phase != 4) s &= static_cast<uint8_t>(~statusWriteProtect);
            break;
        default:
            if (!isReady) s |= statusNotReady;
            break;
    }
    return static_cast<uint8_t>(~s);
}

uint8_t readFdcData() {
    IoLatches& l = latches();
    DiskDrive& drive = selected();
    if (ready() && (drive.phase == 1 || drive.phase == 2) && drive.delayCount == 0) {
        if (drive.bytePos < drive.dataSize && drive.sectorData) {
            l.fdcData = drive.sectorData[drive.bytePos];
            ++drive.bytePos;
            noteTransfer();
        }
        if (drive.bytePos >= drive.dataSize) {
            clearLowStatus();
            if (drive.deletedMark) l.fdcStatus |= statusHeadLoaded;
            bool ended = drive.phase == 1;
            if (drive.sectorStatus & 0x20) {
                clearLowStatus();
                l.fdcStatus |= statusCrcError;
                ended = true;
            }
            if (ended) {
                drive.phase = 0;
            } else {
                ++drive.sectorNumber;
                drive.bytePos = 0;
                if (startSector(drive, drive.sectorNumber) && drive.deletedMark) l.fdcStatus |= statusHeadLoaded;
            }
        }
    } else if (ready() && drive.phase == 5 && drive.delayCount == 0) {
        if (drive.bytePos < 6) {
            l.fdcData = drive.idField[static_cast<std::size_t>(drive.bytePos)];
            ++drive.bytePos;
        }
        if (drive.bytePos >= 6) {
            ++drive.sectorNumber;
            drive.bytePos = 0;
            clearLowStatus();
            for (int i = 0; i < readAddressTries; ++i) {
                if (findSector(drive, drive.trackIndex, randomSector) != sectorNotFound) break;
            }
            l.fdcStatus |= statusBusy;
            drive.delayCount = dataRequestDelay;
        }
    }
    return static_cast<uint8_t>(~l.fdcData);
}

void writeFdcData(uint8_t value) {
    IoLatches& l = latches();
    l.fdcData = static_cast<uint8_t>(~value);
    DiskDrive& drive = selected();
    if (!ready() || (drive.phase != 3 && drive.phase != 4) || drive.delayCount != 0) return;
    if (drive.bytePos < drive.dataSize) {
        if (!isWriteProtected(drive) && drive.sectorData) {
            drive.sectorData[drive.bytePos] = l.fdcData;
            noteSectorWritten(drive);
        }
        ++drive.bytePos;
        noteTransfer();
    }
    if (drive.bytePos >= drive.dataSize) {
        if (drive.phase == 3) {
            clearLowStatus();
            drive.phase = 0;
        } else {
            ++drive.sectorNumber;
            drive.bytePos = 0;
            startSector(drive, drive.sectorNumber);
        }
    }
}

uint8_t fdcPortIn(void*, uint8_t port) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex());
    switch (port) {
        case 0xD8:
            return readFdcStatus();
        case 0xDA:
            return static_cast<uint8_t>(~latches().fdcSector);
        case 0xDB:
            return readFdcData();
        default:
            return 0xFF;  // D9, DC, DD
    }
}

void fdcPortOut(void*, uint8_t port, uint8_t value) {
    std::lock_guard<std::recursive_mutex> lock(driveMutex());
    IoLatches& l = latches();
    switch (port) {
        case 0xD8:
            writeFdcCommand(value);
            break;
        case 0xD9:
            l.fdcTrack = static_cast<uint8_t>(~value);
            break;
        case 0xDA:
            l.fdcSector = static_cast<uint8_t>(~value);
            if (ready()) selected().sectorNumber = l.fdcSector;
            break;
        case 0xDB:
            writeFdcData(value);
            break;
        case 0xDC:
            selectFdcDrive(value);
            break;
        case 0xDD:
            l.fdcSide = value;
            break;
        default:
            break;
    }
}

}  // namespace vexo
