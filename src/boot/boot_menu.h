// The boot program: in place of a boot ROM, a menu that writes its prompts
// into text video memory, reads the answers from the key matrix and loads a
// disk image, a tape or program file, a snapshot or the program of an
// MZ-1R12 memory board.
//
// The program never waits: the machine's loop (session/emulation_loop.h)
// calls bootStartUp once with the host's speed; then, each time m.bootEvent
// is raised (the IPL restart and the mode switches do, through wakeBootMenu
// in machine/boot_request.h), it calls bootMenuWoken and then bootMenuPass
// every bootPassMs of emulated time until a pass says the menu is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "machine/boot_request.h"

namespace vexo {

struct MachineContext;

// The menu's states, kept in m.bootMenuState. From bootLoadChosen on, a
// state of bootMenuDone or more only redraws the screen.
enum BootMenuState : unsigned {
    bootDrawMainMenu = 0,
    bootMainMenuChoice = 1,  // F, C, E or "/"
    bootCassetteChosen = 10,
    bootShowSelectCmt = 11,
    bootChooseTapeFile = 12,
    bootDiskChosen = 20,
    bootShowSelectDrive = 21,
    bootDriveChoice = 22,  // 1-4, or BREAK back to the menu
    bootChooseDiskFile = 23,
    bootVexoFileChosen = 30,
    bootShowSelectVexo = 31,
    bootChooseSnapshotFile = 32,
    bootProbeBoard = 40,  // the MZ-1R12 memory board on ports F8/F9
    bootReadBoard = 41,
    bootStartBoardProgram = 42,
    bootShowLooking = 50,
    bootLookingPause = 51,
    bootShowLetsFun = 60,
    bootLetsFunPause = 61,
    bootLoadChosen = 99,
    bootMenuDone = 100,
};

// The menu's passes come this often.
inline constexpr int bootPassMs = 100;

// The file named on the command line (empty for none); set before bootStartUp.
void setStartFileArgument(MachineContext& m, const std::string& path);

// Start-up, once the host knows its speed (T-states in 10 ms): holds the
// processor and loads the start file, or asks for the menu (IPL SW.) when
// there is none or it cannot start.
void bootStartUp(MachineContext& m, uint64_t hostSpeed);
// The menu was woken: it starts from its first state.
void bootMenuWoken(MachineContext& m);

// One pass of the menu: false when the menu is to wait for the next wake-up
// (the machine no longer in the menu).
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
