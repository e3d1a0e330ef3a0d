#include "machine/lifecycle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "cpu/processor.h"
#include "machine/interval_timer.h"
#include "machine/memory_map.h"

namespace vexo {

namespace {

[[noreturn]] void outOfMemory(const char* what) {
    std::fprintf(stderr, "No enough memory (%s)\n", what);
    std::exit(1);
}

// A zero-filled block of the machine's: made on the first call, zeroed and
// kept on later ones.
uint8_t* zeroBlock(std::unique_ptr<uint8_t[]>& keep, size_t size, const char* what) {
    if (!keep) {
        keep.reset(new (std::nothrow) uint8_t[size]);
        if (!keep) outOfMemory(what);
    }
    std::memset(keep.get(), 0, size);
    return keep.get();
}

}  // namespace

void initMachineState(MachineContext& m, int clockKhz) {
    // 2, 3. Clock and processor.
    m.cpuClockKhz.store(clockKhz);
    initProcessor(m.cpu, clockKhz);

    // 4. Latches (the wiring installs the MZ-2000 port map over them).
    if (!m.latchBlock) {
        m.latchBlock.reset(new (std::nothrow) IoLatches);
        if (!m.latchBlock) outOfMemory("memory");
    } else {
        std::destroy_at(m.latchBlock.get());
        new (m.latchBlock.get()) IoLatches;
    }
    m.ioLatches = m.latchBlock.get();
    m.graphicsBank = 0;
    m.graphicsOut = 1;
    m.textOut = 1;
    m.graphicsFront = 0;
    m.textColour = 7;
    m.backgroundColour = 0;

    // 6. Memories and memory map (the wiring adds the drives and the frame map).
    MachineMemory& mem = m.memoryBlock;
    m.mainRam = zeroBlock(mem.mainRam, mainRamSize, "memory");
    m.textVram = zeroBlock(mem.textVram, textVramSize, "vram");
    m.graphicsPlane1 = zeroBlock(mem.plane1, planeSize, "gram1");
    m.graphicsPlane2 = zeroBlock(mem.plane2, planeSize, "gram2");
    m.graphicsPlane3 = zeroBlock(mem.plane3, planeSize, "gram3");
    m.infoText = zeroBlock(mem.infoText, infoTextSize, "vram");
    m.spareVideoBuffer = zeroBlock(mem.spare, planeSize, "gram3");
    m.textVramSelected = 1;
    m.graphicsBank = 0;
    m.infoScreen.store(0);
    m.cpu.busContext = &m;
    mapAllRam(m);

    // The timer's time base starts with the machine.
    initIntervalTimer(m);

    // 7, 8.
    requestReset(m.cpu);
    clearVideoState(m);
}

void clearVideoState(MachineContext& m) {
    std::memset(m.textVram, 0, textVramSize);
    std::memset(m.graphicsPlane1, 0, planeSize);
    std::memset(m.graphicsPlane2, 0, planeSize);
    std::memset(m.graphicsPlane3, 0, planeSize);
    m.plane1Shown = m.plane2Shown = m.plane3Shown = 0;
    m.textColour = 7;
    m.backgroundColour = 0;
    m.graphicsOut = 1;
    m.textOut = 1;
    m.graphicsFront = 0;
}

void clearMainRam(MachineContext& m) { std::memset(m.mainRam, 0, mainRamSize); }

void resetMemoryMap(MachineContext& m) {
    m.textVramSelected = 1;
    m.graphicsBank = 0;
    mapAllRam(m);
    m.repaintRequest.store(1);
}

}  // namespace vexo
