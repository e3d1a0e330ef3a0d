// The main window's commands: the menu's command numbers (each defined once,
// here or, for those other threads post, in host/ui_commands.h), the
// dispatcher that runs them on the UI thread, and the menu's initial state.
//
// Every menu item, Alt key and other thread reaches the machine through
// runCommand; other threads post the number to the UI queue instead of
// calling it (session/ui_queue.h). After each command the check marks and the
// window title are set again from the machine's state (session/menu_state.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "host/ui_commands.h"  // commandIplSw, commandLeaveFullScreen

namespace vexo {

struct Session;

// Command numbers (the menu resource's identifiers).
constexpr int commandExit = 100;
constexpr int commandLoad = 200;
constexpr int commandAbout = 300;
constexpr int commandInsertDrive1 = 400;     // 400-403
constexpr int commandWriteBackDrive1 = 404;  // 404-407
constexpr int commandEjectDrive1 = 408;      // 408-411
constexpr int commandColourDisplay = 40003;
constexpr int commandGreenDisplay = 40004;
constexpr int commandResetSwitch = 40005;
constexpr int commandClock = 40006;
constexpr int commandPause = 40007;
constexpr int commandTapeSetting = 40009;
constexpr int commandInsertTapeRecording = 40050;  // a recording into the deck, without a reset
constexpr int commandMz80b = 40010;
constexpr int commandMz2000 = 40011;
constexpr int commandSoundOff = 40012;
constexpr int commandMusicMode = 40013;
constexpr int commandPwmMode = 40014;
constexpr int commandKeyCursor2468 = 40015;
constexpr int commandKeyCursor00135 = 40016;
constexpr int commandKeyTenKey0 = 40017;
constexpr int commandDelayPlay = 40018;
constexpr int commandPhysical = 40021;
constexpr int commandVolume = 40026;
constexpr int commandOptionCards = 40027;
constexpr int commandEchoOff = 40029;  // 40029 echo off, 40030 Level6 ... 40035 Level1
// 40008 (commandIplSw) and 40022 (commandLeaveFullScreen) are in host/ui_commands.h.

// One menu item: popup path (outermost first, "/" between levels), text, command.
struct MenuItem {
    const char* popup;
    const char* text;
    int command;
    bool grayed;
};

// The menu bar "VEXOTRUN" in order; popups in positions 0-9 ("FILE" .. "HELP").
extern const std::array<MenuItem, 42> menuItems;
constexpr int diskPopupPosition = 5;

// The LOAD command's file filters and the drive insert dialog's.
struct FilterPair {
    const char* text;
    const char* pattern;
};
extern const std::array<FilterPair, 10> loadFilters;
extern const std::array<FilterPair, 3> driveFilters;
// The first filter of each dialog: every kind LOAD takes, every disk image kind.
extern const FilterPair allLoadableFilter;
extern const FilterPair allDiskImagesFilter;

// The drive dialog's title, naming the current machine: "Drive 3 image file (MZ-2000)".
std::string driveDialogTitle(Session& session, int drive);

// The echo level the menu shows (0 echo off, 1 Level6 ... 6 Level1).
int currentEchoLevel(Session& session);

// The process-wide volume setting of the volume dialog, 0-32, starting at 16.

// Runs one command (UI thread), then sets the check marks and the title from
// the machine's state. Unknown numbers change nothing.
void runCommand(Session& session, int command);

// Check marks, title and grayed items of a new window: every mark is set,
// whatever was set before.
void setInitialMenuState(Session& session);

// The DISK popup is about to open: WriteBack and EJECT follow the drives.
void updateDriveMenu(Session& session);

// Loads a file as LOAD does after its dialog (also drops and the start-up);
// a loaded file joins the recent files. False when nothing was loaded.
bool loadChosenFile(Session& session, const std::string& path);

// An entry of the recent files was chosen: a file that no longer exists is
// removed from the list with a message; any other is loaded as a drop is.
bool openRecentFile(Session& session, const std::string& path);
inline constexpr const char* recentFileCaption = "Vexo-Trun";

// Inserts an image file into drive (0-3) as the Insert/Change command does after its dialog.
void insertChosenImage(Session& session, int drive, const std::string& path);

}  // namespace vexo
