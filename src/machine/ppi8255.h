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

// The 8255 itself keeps its latches and the lines it drives inside the
// machine (display blanking, reset, IPL). The deck and the speaker hang on
// its pins; the port tables (system/) join them to these functions.

// Port A (E0) written: the green palette bit and the latch.
void storePortA(uint8_t value);
// Port B (E1) read in two halves around the deck: the latch with the BREAK
// key in bit 7, then, after the deck set bits 3, 4, 5 and 6, bit 0 and the
// latch store.
uint8_t portBBeforeDeck();
uint8_t finishPortB(uint8_t withDeckBits);
// Port C (E2) read and write.
uint8_t readPortC(void* context, uint8_t port);
void storePortC(uint8_t value);
// Control port (E3): the port C value a bit set/reset makes, or -1 for a
// mode word (every port has a fixed direction, so mode words do nothing).
int portCAfterControl(uint8_t value);

}  // namespace vexo
