/*
 * Carries out the commands that restart the machine: a plain reset, the IPL switch and the two
 * mode switches. Each holds the processor, requests its reset, then installs the mode and rebuilds
 * the memory map before the processor is released. The IPL switch and mode changes also clear RAM
 * and video and lead to the boot menu, unless a disk boots.
 */
#include "system/machine_commands.h"

#include "cpu/processor.h"
#include "host/platform.h"
#include "machine/boot_request.h"
#include "machine/lifecycle.h"
#include "machine/processor_hold.h"
#include "media/disk_drives.h"
#include "system/port_tables.h"
#include "video/colour_table.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

void resetDisplaySide(MachineContext& m) {
    m.graphicsOut = 1;
    m.textOut = 1;
    m.repaintRequest.store(1);
}

// The steps shared by both mode switches, up to the renderer.
void coldStartMode(MachineContext& m, uint16_t mode) {
    // The processor is held while memory and the port map are rebuilt under
    // it; it is released again before the boot menu takes over.
    holdProcessor(m);
    // Changed only under the hold, so no program runs in the new mode with the old memory and port
    // map.
    m.machineMode.store(mode);
    requestReset(m.cpu);
    resetDisplaySide(m);
    clearVideoState(m);
    updateColourTable(m);
    clearMainRam(m);
    if (mode == modeMz80b) {
        installMz80bMode(m);
        selectRenderer80b(m, m.physicalView.load(), 1);
    } else {
        installMz2000Mode(m);
        selectRenderer2000(m, m.physicalView.load(), 1);
    }
    resetMemoryMap(m);
    copyPaletteTemplate(m);
    m.processorHeld.store(0);
    m.refreshRequest.store(1);
    m.iplMenuActive.store(1);
}

}  // namespace

// Makes no call to clear main RAM or video state, unlike iplSwitch, and raises no boot menu.
void resetMachine(MachineContext& m) {
    holdProcessor(m);
    requestReset(m.cpu);
    installCurrentMode(m);
    resetMemoryMap(m);
    copyPaletteTemplate(m);
    m.processorHeld.store(0);
    m.paused.store(0);
}

void iplSwitch(MachineContext& m) {
    m.paused.store(0);
    holdProcessor(m);
    requestReset(m.cpu);
    resetDisplaySide(m);
    clearMainRam(m);
    clearVideoState(m);
    updateColourTable(m);
    installCurrentMode(m);
    resetMemoryMap(m);
    copyPaletteTemplate(m);
    m.refreshRequest.store(1);
    m.iplMenuActive.store(1);
    if (bootFromDisk(m)) {
        // Only a successful disk boot releases the processor here; otherwise it is left held when
        // the boot menu is woken.
        m.processorHeld.store(0);
        m.iplMenuActive.store(0);
    } else {
        wakeBootMenu(m, 0);
    }
    blackOutFrame(m);
    m.host().requestRepaint();
}

void switchToMz80b(MachineContext& m) {
    // Does nothing if the mode is already active, so choosing it again does not wipe the running
    // machine.
    if (m.machineMode.load() != modeMz2000) return;
    coldStartMode(m, modeMz80b);
    wakeBootMenu(m, 1);
}

void switchToMz2000(MachineContext& m) {
    if (m.machineMode.load() == modeMz2000) return;
    coldStartMode(m, modeMz2000);
    wakeBootMenu(m, 1);
}

}  // namespace vexo
