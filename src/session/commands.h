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

#include "host/ui_commands.h"

namespace vexo {

struct Session;

// The command numbers are in host/ui_commands.h (Command).

// One menu item: popup path (outermost first, "/" between levels), text, command.
struct MenuItem {
    const char* popup;
    const char* text;
    Command command;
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

// Runs one command (UI thread), then sets the check marks and the title from
// the machine's state. Unknown numbers change nothing.
void runCommand(Session& session, Command command);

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

// Inserts an image file into drive (0-3) as the Insert/Change command does
// after its dialog; false (after the message) when it could not.
bool insertChosenImage(Session& session, int drive, const std::string& path);

}  // namespace vexo
