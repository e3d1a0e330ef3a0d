// Bringing the frame to the screen: the full repaint (UI thread) and the
// refresh pass (the host's refresh thread), written against the platform's
// showFrame / showFrameRect / requestRepaint.
//
// Use: the session calls handlePaint when the platform asks for a repaint
// (and handleFocusGained when the window gets the focus); the host runs
// refreshPass again and again on its refresh thread until refreshStop, and
// pauses between passes as the pass's result says.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

struct MachineContext;

// Raised by the session to end runRefreshLoop; the loop lowers it on its way out.

// The full repaint of a paint request: frameChanged = 1, updateColourTable,
// then paintWindow under m.video->viewMutex.
void handlePaint(MachineContext& m);
// The window got the focus: every plane is marked dirty, then handlePaint.
void handleFocusGained(MachineContext& m);

// Overlay, pending whole-layer redraws, and a copy of the whole frame when it
// changed. Caller holds viewMutex (handlePaint does).
void paintWindow(MachineContext& m);

// Copies the bounding box of the dirty region to the screen and empties the
// region; the box is clipped to the frame.
void blitDirtyWindow(MachineContext& m);

// What one pass of the refresh loop did.
enum class RefreshPass { idle, repaintPosted, copied };
// One pass without sleeping: nothing (no refreshRequest), a repaint posted
// (repaintRequest was set), or a partial copy.
RefreshPass refreshPass(MachineContext& m);
// How long the refresh thread pauses after a pass: 20 ms when idle, 40 ms
// after posting a repaint (the window repaints meanwhile), none after a copy
// (writes keep coming: copy again at once).
constexpr int refreshPauseMs(RefreshPass pass) {
    return pass == RefreshPass::idle ? 20 : pass == RefreshPass::repaintPosted ? 40 : 0;
}

}  // namespace vexo
