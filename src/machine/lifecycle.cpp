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

MachineContext* theMachine = nullptr;

[[noreturn]] void outOfMemory(const char* what) {
    std::fprintf(stderr, "No enough memory (%s)\n", what);
    std::exit(1);
}

// A zero-filled block, kept for the life of the process: a later creation
// zeroes and reuses the block of the first one.
uint8_t* zeroBlock(uint8_t*& keep, size_t size, const char* what) {
    if (!keep) {
        keep = new (std::nothrow) uint8_t[size];
        if (!keep) outOfMemory(what);
    }
    std::memset(keep, 0, size);
    return keep;
}

struct Blocks {
    IoLatches* latches = nullptr;
    uint8_t* mainRam = nullptr;
    uint8_t* textVram = nullptr;
    uint8_t* plane1 = nullptr;
    uint8_t* plane2 = nullptr;
    uint8_t* plane3 = nullptr;
    uint8_t* infoText = nullptr;
    uint8_t* spare = nullptr;
};
Blocks blocks;

}  // namespace

MachineContext* machinePointer() { return theMachine; }

MachineContext& createMachineState(int clockKhz) {
    // 1. The record, zero-filled at its field defaults.
    if (!theMachine) {
        theMachine = new (std::nothrow) MachineContext;
        if (!theMachine) outOfMemory("memory");
    } else {
        // The device records and the wiring outlive a cold start in place:
        // an inserted tape, the frame and the sound output stay.
        auto video = std::move(theMachine->video);
        auto tapeDeck = std::move(theMachine->tapeDeck);
        auto diskDrives = std::move(theMachine->diskDrives);
        auto wavePort = std::move(theMachine->wavePort);
        auto sound = std::move(theMachine->sound);
        const VideoWriteNotices notices = theMachine->videoWriteNotices;
        std::destroy_at(theMachine);
        new (theMachine) MachineContext;
        theMachine->video = std::move(video);
        theMachine->tapeDeck = std::move(tapeDeck);
        theMachine->diskDrives = std::move(diskDrives);
        theMachine->wavePort = std::move(wavePort);
        theMachine->sound = std::move(sound);
        theMachine->videoWriteNotices = notices;
    }
    MachineContext& m = *theMachine;

    // 2, 3. Clock and processor.
    m.cpuClockKhz.store(clockKhz);
    initProcessor(m.cpu, clockKhz);

    // 4. Latches (the wiring installs the MZ-2000 port map over them).
    if (!blocks.latches) {
        blocks.latches = new (std::nothrow) IoLatches;
        if (!blocks.latches) outOfMemory("memory");
    } else {
        std::destroy_at(blocks.latches);
        new (blocks.latches) IoLatches;
    }
    m.ioLatches = blocks.latches;
    m.graphicsBank = 0;
    m.graphicsOut = 1;
    m.textOut = 1;
    m.graphicsFront = 0;
    m.textColour = 7;
    m.backgroundColour = 0;

    // 6. Memories and memory map (the wiring adds the drives and the frame map).
    m.mainRam = zeroBlock(blocks.mainRam, mainRamSize, "memory");
    m.textVram = zeroBlock(blocks.textVram, textVramSize, "vram");
    m.graphicsPlane1 = zeroBlock(blocks.plane1, planeSize, "gram1");
    m.graphicsPlane2 = zeroBlock(blocks.plane2, planeSize, "gram2");
    m.graphicsPlane3 = zeroBlock(blocks.plane3, planeSize, "gram3");
    m.infoText = zeroBlock(blocks.infoText, infoTextSize, "vram");
    m.spareVideoBuffer = zeroBlock(blocks.spare, planeSize, "gram3");
    m.textVramSelected = 1;
    m.graphicsBank = 0;
    m.infoScreen.store(0);
    mapAllRam(m);

    // The timer's time base starts with the machine.
    initIntervalTimer(m);

    // 7, 8.
    m.cpu.busContext = &m;
    requestReset(m.cpu);
    clearVideoState(m);
    return m;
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
