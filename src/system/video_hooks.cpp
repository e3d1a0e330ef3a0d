/*
 * Fills the video fields of the shared hook table with the renderers' write notices, frame-map
 * builders, colour operations and display port writers, so that code holding only the table can
 * reach them.
 */
#include "system/video_hooks.h"

#include "machine/device_hooks.h"
#include "video/colour_table.h"
#include "video/display_ports.h"
#include "video/frame_render.h"

namespace vexo {

// Touches no media field, so its order relative to installMediaHooks does not matter.
void installVideoHooks() {
    DeviceHooks& h = deviceHooks;
    h.textWritten = textWritten;
    h.planeWritten2000 = planeWritten2000;
    h.planeWritten80b = planeWritten80b;
    h.buildFrameMap2000 = buildFrameMap2000;
    h.buildFrameMap80b = buildFrameMap80b;
    h.updateColourTable = updateColourTable;
    h.copyPaletteTemplate = copyPaletteTemplate;
    h.selectRenderer2000 = selectRenderer2000;
    h.selectRenderer80b = selectRenderer80b;
    h.blackOutFrame = blackOutFrame;
    h.writeBackgroundPort = writeBackgroundPort;
    h.writeTextColourPort = writeTextColourPort;
    h.writePlaneDisplayPort = writePlaneDisplayPort;
    h.writeBankPort = writeBankPort;
    h.writeDisplayControl80b = writeDisplayControl80b;
}

}  // namespace vexo
