/*
 * Applies processor writes to the display-control ports. The colour and plane writers mask the
 * value into a latch and split it into display fields under viewMutex, then raise redraw requests;
 * in that order, a repaint answering the request finds the new state. The bank port is simply
 * passed on to the memory map.
 */
#include "video/display_ports.h"

#include <mutex>

#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

void askFullRepaint(MachineContext& m) {
    m.repaintRequest = 1;
    m.refreshRequest = 1;
    m.textDirty = 1;
}

uint8_t shownMask(uint8_t value, int bit) { return (value >> bit) & 1 ? 0xFF : 0x00; }

}  // namespace

void writeBackgroundPort(void*, uint8_t, uint8_t value) {
    MachineContext& m = machine();
    {
        std::lock_guard lock(viewMutex);
        m.ioLatches->latchF4 = value & 0x0F;
        m.backgroundColour = m.ioLatches->latchF4;
    }
    askFullRepaint(m);
}

void writeTextColourPort(void*, uint8_t, uint8_t value) {
    MachineContext& m = machine();
    bool changed;
    {
        std::lock_guard lock(viewMutex);
        uint8_t latch = value & 0x0F;
        // Must compare before the latch is overwritten. Writing 0x0A puts graphics in front with
        // text colour 2; writing it again asks for a repaint but does not mark the text layer
        // dirty.
        changed = latch != m.ioLatches->latchF5;
        m.ioLatches->latchF5 = latch;
        m.graphicsFront = latch >= 8 ? 1 : 0;
        m.textColour = latch & 7;
    }
    m.repaintRequest = 1;
    if (changed) {
        m.refreshRequest = 1;
        m.textDirty = 1;
    }
}

void writePlaneDisplayPort(void*, uint8_t, uint8_t value) {
    MachineContext& m = machine();
    {
        std::lock_guard lock(viewMutex);
        uint8_t latch = value & 0x0F;
        m.ioLatches->latchF6 = latch;
        // 0x05 shows planes 1 and 3 with graphicsOut at 1; 0x0D shows the same planes with
        // graphicsOut at 0.
        m.graphicsOut = latch < 8 ? 1 : 0;
        m.plane1Shown = shownMask(latch, 0);
        m.plane2Shown = shownMask(latch, 1);
        m.plane3Shown = shownMask(latch, 2);
    }
    // A shown plane may hold bytes written while it was hidden: redraw it whole.
    if (m.plane1Shown) m.plane1Dirty = 1;
    if (m.plane2Shown) m.plane2Dirty = 1;
    if (m.plane3Shown) m.plane3Dirty = 1;
    askFullRepaint(m);
}

void writeBankPort(void*, uint8_t port, uint8_t value) { writeBankPortMapOnly(port, value); }

void writeDisplayControl80b(void*, uint8_t, uint8_t value) {
    MachineContext& m = machine();
    {
        std::lock_guard lock(viewMutex);
        // Bit 0 is the bank, so the plane bits start at bit 1: 0x05 selects bank 1, hides plane 1
        // and shows plane 2.
        m.plane1Shown = shownMask(value, 1);
        m.plane2Shown = shownMask(value, 2);
        m.plane3Shown = 0;
        m.graphicsBank = value & 1;
        m.ioLatches->latchF4 = value & 0x07;
    }
    if (m.plane1Shown) m.plane1Dirty = 1;
    if (m.plane2Shown) m.plane2Dirty = 1;
    askFullRepaint(m);
}

}  // namespace vexo
