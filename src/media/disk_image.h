// The disk image held by a drive: sector lookup into its buffer, loading a
// file's bytes, the write-back bytes, and the random sector numbers the
// controller draws. The byte layouts are in formats/disk_layout.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/disk_layout.h"
#include "media/disk_drive.h"

namespace vexo {

struct MachineContext;

// The drive's lookup: fills sectorData, idField, deletedMark, sectorStatus and
// dataSize (D88: with the last record examined even when nothing matched) and
// returns the size code, or sectorNotFound. `sector` = randomSector draws 1..16.
int findSector(MachineContext& m, DiskDrive& drive, int trackIndex, int sector);

// True for a D88 image whose header byte 0x1A is nonzero.
bool isWriteProtected(const DiskDrive& drive);

// Puts a file's bytes into a drive (whole, up to diskImageLimit; the buffer
// zero behind them) and records kind and path; `modified` = 0. The buffer is
// replaced: `sectorData` is reset.
void loadDiskImage(DiskDrive& drive, std::span<const uint8_t> bytes, DiskImageKind kind, std::string path);

// The bytes a write-back writes: the first imageSize bytes of the buffer.
std::span<const uint8_t> diskImageBytes(const DiskDrive& drive);

// Called when the controller has stored a byte into the current sector: marks
// the image modified and, when a raw sector lies beyond the file's end, grows
// imageSize to cover it, so that a write-back keeps the written sector.
void noteSectorWritten(DiskDrive& drive);

// Empties a drive (eject, reset): no image, size 0, not modified.
void clearDiskImage(DiskDrive& drive);

// The random sector numbers of findSector (1..16); seedable for tests.
void seedSectorRandom(MachineContext& m, uint32_t seed);
int randomSectorNumber(MachineContext& m);

}  // namespace vexo
