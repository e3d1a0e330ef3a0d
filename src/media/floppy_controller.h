// The floppy disk controller on ports D8-DD.
//
// D8 status/command, D9 track, DA sector, DB data (all four carry the
// complement of the controller's values), DC drive select, DD side select.
// A command looks its sector up in the drive's image at once; the data
// register then hands out or takes in the sector's bytes one by one. The data
// request comes after ten status reads, not after a time.
//
// All handlers run on the processor thread and take driveMutex() per access.
#pragma once

#include <cstdint>

namespace vexo {

// The port handlers (the port number selects the register).
uint8_t fdcPortIn(void* context, uint8_t port);
void fdcPortOut(void* context, uint8_t port, uint8_t value);

// The registers' own handlers, in the controller's terms where they take values.
uint8_t readFdcStatus();
void writeFdcCommand(uint8_t value);
uint8_t readFdcData();
void writeFdcData(uint8_t value);
void selectFdcDrive(uint8_t value);

// Data bytes the controller has moved to or from a drive (0-3) since start;
// the window's drive lamps light while this count moves. Any thread.
uint32_t fdcTransferCount(int drive);
// Counts a transfer the controller did not make (the disk boot reads its
// sectors itself), so the drive's lamp lights for it too.
void noteDriveTransfer(int drive);

// Seeds the index-pulse random source (tests).
void seedFdcRandom(uint32_t seed);

}  // namespace vexo
