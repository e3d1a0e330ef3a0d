// Colours of the frame: the four display tables of MachineContext::palettes,
// the 256-entry colour table the host shows the frame through, and the state
// changes of the display menu's commands.
//
// Pixels never carry colours. Entries 0-15 of the colour table turn the bit
// sets of the emulated screen (planes in bits 0-2, text in bit 3) into colours
// for the current display state; entries 16-31 show the information overlay
// in white. updateColourTable recomputes entries 0-15 without touching a pixel.
#pragma once

#include <cstdint>

#include "video/video_state.h"

namespace vexo {

struct MachineContext;

// The template the four tables are copied from: [table][entry][blue, green, red, 0].
struct PaletteTemplate {
    uint8_t entries[4][16][4];
};
extern const PaletteTemplate paletteTemplate;

// palettes = template (mapping reset, file load).
void copyPaletteTemplate(MachineContext& m);

// Index of the active table: 2 + graphicsFront on the colour display, else
// 1 (reverse) when bit 4 of 8255 port A is 0, else 0.
int colourTableIndex(MachineContext& m);

// Allocates the frame (all pixels 0), fills the 256-entry colour table and
// returns frameImage. A second call keeps the existing frame.
uint8_t* createFrame(MachineContext& m);
// Frees the frame; frameImage becomes null.
void destroyFrame(MachineContext& m);

// Recomputes entries 0-15 from the display state, dimmed while paused or while
// the information screen is asked for. Takes m.video->viewMutex.
void updateColourTable(MachineContext& m);

// The colour table as the host takes it: 256 entries 0x00RRGGBB. Read and
// changed only under m.video->viewMutex.
const uint32_t* frameColourTable(MachineContext& m);

// Clears the frame with the mode's renderer for physicalView, marks every
// layer dirty and asks for a full repaint.
void restartView(MachineContext& m);

// What "Color", "Green" and "Phisical View" change: colourMonitor or
// physicalView, and the repaint they need.
void selectColourDisplay(MachineContext& m);
void selectGreenDisplay(MachineContext& m);
void togglePhysicalView(MachineContext& m);

}  // namespace vexo
