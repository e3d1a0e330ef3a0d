// The boot program: in place of a boot ROM, a menu on its own thread that
// writes its prompts into text video memory, reads the answers from the key
// matrix and loads a disk image, a tape or program file, a snapshot or the
// program of an MZ-1R12 memory board.
//
// The host starts bootThreadMain on its own thread after the main
// window exists, and ends it with stopBootThread (then joins it). The IPL
// restart and the mode switches wake the menu through wakeBootMenu
// (machine/boot_request.h). The menu handles one state per 100 ms pass; the passes
// are timed through the platform's clock and sleep, so tests can step them,
// or call bootMenuPass directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "machine/boot_request.h"

namespace vexo {

struct MachineContext;

// A manual-reset event: stays signalled until reset.

inline constexpr int bootPassMs = 100;

// The file named on the command line (empty for none); set before the boot thread starts.
void setStartFileArgument(MachineContext& m, const std::string& path);

// Measures the host's speed in instructions per 10 ms (measureHostSpeed with
// the platform's sleep in the program; tests pass a fixed answer).
using HostSpeedMeasure = uint64_t (*)(MachineContext& m);
uint64_t measureWithPlatformSleep(MachineContext& m);

// The boot thread: start-up (host speed, start file, first IPL restart),
// then the menu each time m.bootEvent wakes it, until stopBootThread.
void bootThreadMain(MachineContext& m, HostSpeedMeasure measure = measureWithPlatformSleep);
// Asks the boot thread to end and wakes it.
void stopBootThread(MachineContext& m);

// One pass of the menu: false when the menu is to wait for the next wake-up
// (stop requested, or the machine no longer in the menu).
bool bootMenuPass(MachineContext& m);
// Returns the menu to its cold state: state 0, no path, flags clear, event reset (tests).
void resetBootMenu(MachineContext& m);

// Text rows of the menu, at their byte offsets in text video memory.
struct BootText {
    const char* text;
    int offset;
};
inline constexpr BootText textTitle{"   Make ready Vexo-Trun Program  [IPL]", 0};
inline constexpr BootText textPress{"           Press F or C or E", 80};
inline constexpr BootText textFloppy{"             F:Floppy diskette", 160};
inline constexpr BootText textCassette{"             C:Cassette tape", 200};
inline constexpr BootText textVexoFile{"             E:Vexo File", 240};
inline constexpr int machineNameOffset = 960;
inline constexpr BootText textSelectCmt{"         Select CMT Image", 40};
inline constexpr BootText textSelectDrive{"        Select FD Drive (1-4)", 40};
inline constexpr BootText textSelectVexo{"        Select Vexo File", 40};
inline constexpr BootText textExtendBoard{" Make Ready Extend Board", 0};
inline constexpr BootText textMz1r12{"             (MZ-1R12)", 40};
inline constexpr BootText textLooking{" IPL is looking for a program", 0};
inline constexpr BootText textLetsFun{"     Let's Fun :-)", 80};

}  // namespace vexo
