// Bringing the frame to the screen: the full repaint and the refresh pass,
// written against the platform's showFrame / showFrameRect / requestRepaint.
//
// Use: the session calls handlePaint when the platform asks for a repaint
// (and handleFocusGained when the window gets the focus); the machine's loop
// runs refreshPass when its host asks for a picture (presentFrame).
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

struct MachineContext;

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

}  // namespace vexo
