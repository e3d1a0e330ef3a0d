// Display-control port writers (ports F4-F7). The machine's port map calls
// them through its hook table; reading these ports gives FF there.
//
// The writers only change the display fields and raise redraw requests; the
// colours follow at the next full repaint through updateColourTable. Fields
// that the repaint reads are changed under viewMutex.
#pragma once

#include <cstdint>

namespace vexo {

// MZ-2000 F4: background colour number (low 4 bits).
void writeBackgroundPort(void* context, uint8_t port, uint8_t value);
// MZ-2000 F5: text colour (low 3 bits), graphics in front of text (bit 3).
void writeTextColourPort(void* context, uint8_t port, uint8_t value);
// MZ-2000 F6: planes shown (bits 0-2), graphics off on the green display (bit 3).
void writePlaneDisplayPort(void* context, uint8_t port, uint8_t value);
// MZ-2000 F7: graphics bank (the memory map's bank rule with the whole byte).
void writeBankPort(void* context, uint8_t port, uint8_t value);
// MZ-80B F4: bank (bit 0), plane 1 shown (bit 1), plane 2 shown (bit 2).
void writeDisplayControl80b(void* context, uint8_t port, uint8_t value);

}  // namespace vexo
