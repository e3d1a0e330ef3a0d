// Write-through rendering of video memory into the frame image.
//
// The frame (MachineContext::frameImage, 640 x 400, one byte per pixel) keeps
// bit sets, never colours: bits 0-2 graphics planes 1-3, bit 3 text, bit 4 the
// information overlay. Each emulated scan line covers two frame lines; the
// physical view draws only the even one. Every access to the frame happens
// under the re-entrant `viewMutex` of the video record; every write-through render grows
// `DirtyRegion`, which the refresh logic copies to the screen and empties.
//
// Use: the page handlers call textWritten / planeWritten2000 / planeWritten80b
// (through the machine's hook table) after storing a byte; a full repaint runs
// renderText80/renderText40 with position wholeScreen and redrawGraphics2000 /
// redrawGraphics80b, which act only on layers marked dirty.
#pragma once

#include <cstdint>
#include <mutex>

#include "video/video_state.h"

namespace vexo {

struct MachineContext;

// Position argument of renderText80 / renderText40 that repaints every cell.
constexpr uint32_t wholeScreen = 0xFFFF;

// ---- frame maps: frame offset of the first pixel of each graphics byte ----
void buildFrameMap2000(MachineContext& m);  // entry n = 1280 (n / 80) + 8 (n % 80), 16000 entries
void buildFrameMap80b(MachineContext& m);   // entry n = 1280 (n / 40) + 16 (n % 40), 8000 entries
uint32_t frameMapEntry(MachineContext& m, uint32_t n);

// ---- plane renderers ----
// Paints the eight dots of graphics byte n (value v) of plane 1-3 with the
// active renderer, under m.video->viewMutex; grows the dirty region, frameChanged = 1.
void renderPlaneByte(MachineContext& m, uint32_t n, uint8_t value, int plane);
// Make the MZ-2000 / MZ-80B renderer for view (0 normal, 1 physical) active;
// clear = 1 also fills the frame with 0.
void selectRenderer2000(MachineContext& m, int view, int clear);
void selectRenderer80b(MachineContext& m, int view, int clear);
// Fills the whole frame with 0 under viewMutex (IPL SW. black-out).
void blackOutFrame(MachineContext& m);

// ---- text layer ----
// Paints one cell (position 0-2047) or every cell (wholeScreen) of the 80- or
// 40-column text layer with the given view; does nothing unless textDirty is 1.
void renderText80(MachineContext& m, uint32_t position, int view);
void renderText40(MachineContext& m, uint32_t position, int view);

// ---- whole-layer graphics redraws (full repaint) ----
void redrawGraphics2000(MachineContext& m);
void redrawGraphics80b(MachineContext& m);

// ---- glyph painters, chosen by selectGlyphPainters (font.h) ----
// glyph: 16 rows, bit 7 leftmost; origin: frame offset of the cell.
// Overlay cell (bit 4 only, 80-column grid, view ignored).
void paintInfoGlyph(MachineContext& m, const uint8_t* glyph, uint32_t origin);
// Chooses the 400-line (font400 = 1) or 200-line variants of the three painters.
void selectGlyphPainters(MachineContext& m, uint32_t font400);

// ---- hooks called by the page handlers after storing the byte ----
void planeWritten2000(MachineContext& m, int plane, uint16_t offset, uint8_t value);
void planeWritten80b(MachineContext& m, int plane, uint16_t offset, uint8_t value);
void textWritten(MachineContext& m, uint16_t offset);

}  // namespace vexo
