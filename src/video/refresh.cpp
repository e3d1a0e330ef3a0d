/*
 * Moves the finished frame to the host window in one of two ways. A full repaint updates overlay,
 * text and graphics and then shows the whole frame, while refreshPass copies just the box that
 * write-through rendering has touched, or posts a repaint instead.
 */
#include "video/refresh.h"

#include <algorithm>
#include <mutex>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "video/colour_table.h"
#include "video/frame_render.h"
#include "video/info_screen.h"

namespace vexo {

void handlePaint(MachineContext& m) {
    // Forces the copy in paintWindow even if no layer is dirty. Painting the overlay does not set
    // this flag itself, so its changes rely on it too.
    m.frameChanged = 1;
    updateColourTable(m);
    std::lock_guard lock(m.video->viewMutex);
    paintWindow(m);
}

void handleFocusGained(MachineContext& m) {
    m.plane1Dirty = m.plane2Dirty = m.plane3Dirty = 1;
    handlePaint(m);
}

void paintWindow(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    if (m.frameImage == nullptr) return;
    const uint32_t shown = infoPageShown(m) ? 1 : 0;
    // overlayShown lags behind by one pass: after the page is closed it is still 1, which gives
    // one erasing pass before the overlay is skipped.
    if (shown == 1 || m.overlayShown.load() == 1) {
        if (shown != m.overlayShown.load()) {
            m.overlayShown = shown;
            updateColourTable(m);  // dims or undims the emulated screen
        }
        renderInfoOverlay(m, shown);
    }
    if (m.ioLatches->latchE8 & 0x20)
        renderText80(m, wholeScreen, m.physicalView.load());
    else
        renderText40(m, wholeScreen, m.physicalView.load());
    if (m.machineMode.load() == 1)
        redrawGraphics80b(m);
    else
        redrawGraphics2000(m);
    if (m.frameChanged.load() == 1) {
        m.host().showFrame(m.frameImage, frameColourTable(m));
        m.frameChanged = 0;
    }
}

void blitDirtyWindow(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    if (m.frameImage == nullptr || m.video->dirtyRegion.empty()) return;
    const uint32_t y0 = m.video->dirtyRegion.minOffset / frameWidth, y1 = m.video->dirtyRegion.maxOffset / frameWidth;
    const uint32_t x0 = m.video->dirtyRegion.minX, x1 = m.video->dirtyRegion.maxX;
    // Emptied only after the bounds have been read into locals.
    m.video->dirtyRegion.clear();
    // The box is one cell wider and one line taller than the last changed
    // pixel; at the right and bottom edges that reaches past the frame.
    const int right = static_cast<int>(std::min<uint32_t>(std::max(x1, x0) + 8, frameWidth));
    const int bottom = static_cast<int>(std::min<uint32_t>(y1 + 1, frameHeight));
    const int left = static_cast<int>(std::min<uint32_t>(x0, frameWidth));
    const int top = static_cast<int>(std::min<uint32_t>(y0, frameHeight));
    if (left < right && top < bottom)
        m.host().showFrameRect(m.frameImage, frameColourTable(m), left, top, right, bottom);
    m.frameChanged = 0;
}

RefreshPass refreshPass(MachineContext& m) {
    if (m.refreshRequest.load() == 0) return RefreshPass::idle;
    const uint32_t repaint = m.repaintRequest.load();
    // Cleared before the work, so a write arriving during the copy raises it again for another
    // pass.
    m.refreshRequest = 0;
    if (repaint == 1) {
        m.repaintRequest = 0;
        m.host().requestRepaint();
        return RefreshPass::repaintPosted;
    }
    blitDirtyWindow(m);
    return RefreshPass::copied;
}

}  // namespace vexo
