// The port maps of the two machine modes: which device answers each port,
// as named tables, installed by the mode installs. The 8255's port
// handlers live here because its pins reach three places: the machine's
// own lines (display blanking, reset, IPL, BREAK), the cassette deck and
// the speaker.
#pragma once

#include <cstdint>

namespace vexo {

// 8255 ports as the processor sees them. Port A (E0) per mode: the deck's
// motor lines, then the latch; port B (E1): latch, BREAK key and the deck's
// state bits; port C (E2): latch and machine lines, the deck, the speaker;
// control (E3): bit set/reset of port C, mode words ignored.
void writePortA2000(void* context, uint8_t port, uint8_t value);
void writePortA80B(void* context, uint8_t port, uint8_t value);
uint8_t readPortB(void* context, uint8_t port);
void writePortC(void* context, uint8_t port, uint8_t value);
void writeControl8255(void* context, uint8_t port, uint8_t value);

// Port map, latch defaults, PIO control state and frame map of the mode.
// machineMode is left to the caller.
void installMz2000Mode();
void installMz80bMode();
// The MZ-2000 install without its frame map (creation builds that after the memories).
void installMz2000PortsAndLatches();
// Installs the port map of machineMode.
void installCurrentMode();
// Drives the latched values through the current mode's port writers (after a snapshot load).
void reapplyLatches();

}  // namespace vexo
