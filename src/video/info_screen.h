// The information screen: a page of 25 rows of 80 character codes
// (MachineContext::infoText) that reports the machine's settings and latched
// ports, drawn into bit 4 of the frame over the dimmed emulated screen.
// The full repaint composes and paints it while `infoScreen` or `paused` is 1.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine_context.h"

namespace vexo {

// The credit line of row 24 (75 characters, its text from column 20).
extern const char infoCreditLine[];

// The page is on the screen (Alt+F2's information screen, or the pause).
inline bool infoPageShown(const MachineContext& m) { return m.infoScreen.load() == 1 || m.paused.load() == 1; }

// Clears infoText and formats every row of the page into it.
void composeInfoText(MachineContext& m);

// Composes the page and paints it into the frame (draw = 1) or erases it
// (draw = 0), in the 80-column grid whatever the text mode. Takes m.video->viewMutex.
void renderInfoOverlay(MachineContext& m, uint32_t draw);

// Row r of infoText up to its first code 0 (tests, diagnostics).
std::string infoRow(MachineContext& m, int row);

}  // namespace vexo
