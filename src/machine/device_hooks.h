// Calls from the machine's devices up into higher subsystems.
//
// The machine layer (memory map, 8255, port map, lifecycle sequences) must
// not include video/, media/ or sound/ headers, yet its devices drive them:
// a write into text memory is rendered, 8255 port C feeds the speaker, ports
// D8-DD belong to the floppy controller. Each such call goes through one
// function pointer in `deviceHooks`. Every pointer starts at a harmless
// default (do nothing, read FF, ...), so the machine runs and tests without
// the higher subsystems; each subsystem overwrites its own entries once at
// start-up, before the processor thread starts:
//
//   video  (src/video):  textWritten, planeWritten2000, planeWritten80b,
//                        buildFrameMap2000, buildFrameMap80b, updateColourTable,
//                        copyPaletteTemplate, selectRenderer2000,
//                        selectRenderer80b, blackOutFrame, and the port writers
//                        writeBackgroundPort, writeTextColourPort,
//                        writePlaneDisplayPort, writeBankPort,
//                        writeDisplayControl80b.
//   media  (src/media):  deckPortA2000, deckPortA80B, deckPortB, deckPortC,
//                        clearWindArmed, clearDeckSequence, resetDrives,
//                        bootFromDisk, wakeBootMenu, fdcIn, fdcOut, waveIn, waveOut.
//   sound  (src/sound):  soundSpeakerWrite.
//
// Port hooks are the port handlers themselves: the machine installs small
// forwarders in the processor's port table that call the hook current at the
// time of the access, so hooks may be installed before or after createMachine.
#pragma once

#include <cstdint>

#include "cpu/processor.h"

namespace vexo {

// The MZ-2000 graphics-bank rule of port F7, given the whole byte written
// (defined with the memory map). The video's F7 writer calls it.
void switchGraphicsBank2000(uint8_t value);
// Default F7 writer: latchF7 = value AND 0F, then switchGraphicsBank2000(value).
void writeBankPortMapOnly(uint8_t port, uint8_t value);

struct DeviceHooks {
    // ---- video ----
    // A byte was stored in text memory at offset (0-2047); render that cell.
    void (*textWritten)(uint16_t offset) = [](uint16_t) {};
    // A byte was stored in graphics plane (1-3) at offset (address AND 3FFF, MZ-2000
    // mode; address AND 1FFF, MZ-80B mode); render it.
    void (*planeWritten2000)(int plane, uint16_t offset, uint8_t value) = [](int, uint16_t, uint8_t) {};
    void (*planeWritten80b)(int plane, uint16_t offset, uint8_t value) = [](int, uint16_t, uint8_t) {};
    // Rebuild the frame map of the mode (run by every mode install).
    void (*buildFrameMap2000)() = [] {};
    void (*buildFrameMap80b)() = [] {};
    // Recompute the display colour table from the display state (clearVideoState).
    void (*updateColourTable)() = [] {};
    // Copy the four colour tables of MachineContext::palettes from their template.
    void (*copyPaletteTemplate)() = [] {};
    // Make the mode's plane renderer active; view 0 normal, 1 physical; clear = 1
    // also fills the frame with 0 (mode switch).
    void (*selectRenderer2000)(int view, int clear) = [](int, int) {};
    void (*selectRenderer80b)(int view, int clear) = [](int, int) {};
    // Fill the whole frame with pixel value 0 (IPL SW.), under the view lock.
    void (*blackOutFrame)() = [] {};

    // Display-control port writers. MZ-2000: F4 background, F5 text colour and
    // priority, F6 plane display, F7 graphics bank; MZ-80B: F4 display control.
    // The F7 writer stores latchF7 and must call switchGraphicsBank2000(v)
    // (machine/memory_map.h) with the whole byte; the default does just that.
    PortOutHandler writeBackgroundPort = [](uint8_t, uint8_t) {};
    PortOutHandler writeTextColourPort = [](uint8_t, uint8_t) {};
    PortOutHandler writePlaneDisplayPort = [](uint8_t, uint8_t) {};
    PortOutHandler writeBankPort = writeBankPortMapOnly;
    PortOutHandler writeDisplayControl80b = [](uint8_t, uint8_t) {};

    // ---- tape deck ----
    // Port A written (before the latch is stored), MZ-2000 / MZ-80B mode.
    void (*deckPortA2000)(uint8_t value) = [](uint8_t) {};
    void (*deckPortA80B)(uint8_t value) = [](uint8_t) {};
    // Port B read: returns the byte with bits 3 (0 = deck moving), 5 (0 = tape
    // inserted) and 6 (tape data) set by the deck. Default: stopped, no tape.
    uint8_t (*deckPortB)(uint8_t portB) = [](uint8_t b) -> uint8_t { return static_cast<uint8_t>(b | 0x28); };
    // Port C written, with the port A latch.
    void (*deckPortC)(uint8_t value, uint8_t latchE0) = [](uint8_t, uint8_t) {};
    // windArmed = 0 (the latched port C bit 5 state).
    void (*clearWindArmed)() = [] {};
    // deckSequence = 0 (the MZ-80B stop-sequence state).
    void (*clearDeckSequence)() = [] {};

    // ---- sound ----
    // Every port C write: 160 when the speaker bit (port C bit 2) is 1, 96 when 0.
    void (*soundSpeakerWrite)(int level) = [](int) {};

    // ---- drives and boot ----
    // Drop all disk images and zero the controller registers.
    void (*resetDrives)() = [] {};
    // Boot from the first drive that holds an image; true when the boot sector ran.
    bool (*bootFromDisk)() = [] { return false; };
    // Wake the boot thread's menu; modeChanged = 1 after a machine-mode switch.
    void (*wakeBootMenu)(int modeChanged) = [](int) {};

    // ---- ports owned by media ----
    // Floppy controller, ports D8-DD (the handler receives the port number).
    PortInHandler fdcIn = [](uint8_t) -> uint8_t { return 0xFF; };
    PortOutHandler fdcOut = [](uint8_t, uint8_t) {};
    // Diagnostic wave-file port, ports 10 and 11.
    PortInHandler waveIn = [](uint8_t) -> uint8_t { return 0xFF; };
    PortOutHandler waveOut = [](uint8_t, uint8_t) {};
};

// The process-wide hook table.
extern DeviceHooks deviceHooks;

// Restores every hook to its default (tests).
void resetDeviceHooks();

}  // namespace vexo
