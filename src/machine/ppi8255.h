// The 8255 parallel interface on ports E0-E3: cassette deck control and
// state, the BREAK key, display blanking, the speaker bit and the IPL and
// reset switches. Three byte latches in IoLatches; the mode words of the
// control port are ignored and every port has one fixed direction.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

// Port B reads counted 1..64 (bit 0 reads 0 on four reads out of 64). Never reset.
extern std::atomic<int> portBReads;

// Port A (E0) writers of the two modes.
void writePortA2000(uint8_t port, uint8_t value);
void writePortA80B(uint8_t port, uint8_t value);
// Port B (E1) read.
uint8_t readPortB(uint8_t port);
// Port C (E2) read and write.
uint8_t readPortC(uint8_t port);
void writePortC(uint8_t port, uint8_t value);
// Control port (E3): bit set/reset of port C; mode words do nothing.
void writeControl8255(uint8_t port, uint8_t value);

}  // namespace vexo
