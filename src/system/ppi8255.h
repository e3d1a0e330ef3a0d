// The 8255 parallel interface on ports E0-E3, all of it: cassette deck
// control and state, the BREAK key, display blanking, the speaker bit and
// the IPL and reset switches. Three byte latches in IoLatches; the mode
// words of the control port are ignored and every port has one fixed
// direction. The deck hangs on its pins through four narrow calls (the
// motor lines of port A, the state bits it adds to port B, the write and
// record lines of port C), the speaker on port C bit 2.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

struct MachineContext;

// Port B reads counted 1..64 (bit 0 reads 0 on four reads out of 64). Never reset.

// Port A (E0) written: the green palette bit and the latch.
void storePortA(MachineContext& m, uint8_t value);
// Port B (E1) read in two halves around the deck: the latch with the BREAK
// key in bit 7, then, after the deck set bits 3, 4, 5 and 6, bit 0 and the
// latch store.
uint8_t portBBeforeDeck(MachineContext& m);
uint8_t finishPortB(MachineContext& m, uint8_t withDeckBits);
// Port C (E2) read and write.
uint8_t readPortC(MachineContext& m, uint8_t port);
void storePortC(MachineContext& m, uint8_t value);
// Control port (E3): the port C value a bit set/reset makes, or -1 for a
// mode word (every port has a fixed direction, so mode words do nothing).
int portCAfterControl(MachineContext& m, uint8_t value);

// 8255 ports as the processor sees them. Port A (E0) per mode: the deck's
// motor lines, then the latch; port B (E1): latch, BREAK key and the deck's
// state bits; port C (E2): latch and machine lines, the deck, the speaker;
// control (E3): bit set/reset of port C, mode words ignored.
void writePortA2000(MachineContext& m, uint8_t port, uint8_t value);
void writePortA80B(MachineContext& m, uint8_t port, uint8_t value);
uint8_t readPortB(MachineContext& m, uint8_t port);
void writePortC(MachineContext& m, uint8_t port, uint8_t value);
void writeControl8255(MachineContext& m, uint8_t port, uint8_t value);

}  // namespace vexo
