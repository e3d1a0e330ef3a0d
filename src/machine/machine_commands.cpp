#include "machine/machine_commands.h"

#include "cpu/processor.h"
#include "machine/device_hooks.h"
#include "machine/lifecycle.h"
#include "host/platform.h"

namespace vexo {

namespace {

constexpr int holdWaitMs = 100;  // lets the processor reach its next tick and stop there
constexpr int parkWaitLimitMs = 1000;

}  // namespace

void waitForProcessorParked() {
    for (int waited = 0; waited < parkWaitLimitMs && !processorParked(); ++waited) platform().sleepMs(1);
}

void holdProcessor() {
    machine().processorHeld.store(1);
    platform().sleepMs(holdWaitMs);
    waitForProcessorParked();
}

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
    requestReset();
    resetDisplaySide();
    clearVideoState();
    clearMainRam();
    if (mode == modeMz80b) {
        installMz80bMode();
        deviceHooks.selectRenderer80b(m.physicalView.load(), 1);
    } else {
        installMz2000Mode();
        deviceHooks.selectRenderer2000(m.physicalView.load(), 1);
    }
    resetMemoryMap();
    m.processorHeld.store(0);
    m.refreshRequest.store(1);
    m.iplMenuActive.store(1);
}

}  // namespace

void resetMachine() {
    MachineContext& m = machine();
    holdProcessor();
    requestReset();
    platform().sleepMs(holdWaitMs);
    installCurrentMode();
    resetMemoryMap();
    m.processorHeld.store(0);
    m.paused.store(0);
}

void iplSwitch() {
    MachineContext& m = machine();
    m.paused.store(0);
    holdProcessor();
    requestReset();
    resetDisplaySide();
    clearMainRam();
    clearVideoState();
    installCurrentMode();
    resetMemoryMap();
    m.refreshRequest.store(1);
    m.iplMenuActive.store(1);
    if (deviceHooks.bootFromDisk()) {
        m.processorHeld.store(0);
        m.iplMenuActive.store(0);
    } else {
        deviceHooks.wakeBootMenu(0);
    }
    deviceHooks.blackOutFrame();
    platform().requestRepaint();
}

void switchToMz80b() {
    if (machine().machineMode.load() != modeMz2000) return;
    coldStartMode(modeMz80b);
    deviceHooks.wakeBootMenu(1);
}

void switchToMz2000() {
    if (machine().machineMode.load() == modeMz2000) return;
    coldStartMode(modeMz2000);
    deviceHooks.wakeBootMenu(1);
}

}  // namespace vexo
