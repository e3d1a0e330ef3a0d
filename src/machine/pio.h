// The Z80 PIO on ports E8-EB, as far as the machines use it: port A (E8) is a
// latch that switches video memory and selects the key row, port B (EA) reads
// that row, and the port B control port (EB) programs a key interrupt by a
// small fixed protocol (03 then the vector; 97 then the mask; CF stops all).
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

// 1 when the next control byte is taken as the vector / as the mask. Not saved.
extern std::atomic<uint8_t> pioVectorPending;
extern std::atomic<uint8_t> pioMaskPending;

// Port EA read: the selected key row, the AND of rows 0-11 when all rows are
// scanned, FF for rows 12-15.
uint8_t readKeyboardPort(void* context, uint8_t port);
// Port EA write: a warning on stderr, nothing else.
void writeKeyboardPort(void* context, uint8_t port, uint8_t value);
// Port EB write.
void writePioControlB(void* context, uint8_t port, uint8_t value);
// The key-watch callback: interrupts with pioVector when the key's bit is the watched one.
void pioKeyInterrupt(uint8_t keyBits);
// Clears vector, monitor bits and both pending flags (the key watch stays).
void clearPioControl();

}  // namespace vexo
