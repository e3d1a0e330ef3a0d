#include "system/machine_commands.h"

#include "cpu/default_processor.h"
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

void resetDisplaySide() {
    MachineContext& m = machine();
    m.graphicsOut = 1;
    m.textOut = 1;
    m.repaintRequest.store(1);
}

// The steps shared by both mode switches, up to the renderer.
void coldStartMode(uint16_t mode) {
    MachineContext& m = machine();
    // The processor is held while memory and the port map are rebuilt under
    // it; it is released again before the boot menu takes over.
    holdProcessor();
    m.machineMode.store(mode);
    requestReset(cpu);
    resetDisplaySide();
    clearVideoState();
    updateColourTable();
    clearMainRam();
    if (mode == modeMz80b) {
        installMz80bMode();
        selectRenderer80b(m.physicalView.load(), 1);
    } else {
        installMz2000Mode();
        selectRenderer2000(m.physicalView.load(), 1);
    }
    resetMemoryMap();
    copyPaletteTemplate();
    m.processorHeld.store(0);
    m.refreshRequest.store(1);
    m.iplMenuActive.store(1);
}

}  // namespace

void resetMachine() {
    MachineContext& m = machine();
    holdProcessor();
    requestReset(cpu);
    platform().sleepMs(holdWaitMs);
    installCurrentMode();
    resetMemoryMap();
    copyPaletteTemplate();
    m.processorHeld.store(0);
    m.paused.store(0);
}

void iplSwitch() {
    MachineContext& m = machine();
    m.paused.store(0);
    holdProcessor();
    requestReset(cpu);
    resetDisplaySide();
    clearMainRam();
    clearVideoState();
    updateColourTable();
    installCurrentMode();
    resetMemoryMap();
    copyPaletteTemplate();
    m.refreshRequest.store(1);
    m.iplMenuActive.store(1);
    if (bootFromDisk()) {
        m.processorHeld.store(0);
        m.iplMenuActive.store(0);
    } else {
        wakeBootMenu(0);
    }
    blackOutFrame();
    platform().requestRepaint();
}

void switchToMz80b() {
    if (machine().machineMode.load() != modeMz2000) return;
    coldStartMode(modeMz80b);
    wakeBootMenu(1);
}

void switchToMz2000() {
    if (machine().machineMode.load() == modeMz2000) return;
    coldStartMode(modeMz2000);
    wakeBootMenu(1);
}

}  // namespace vexo
