// The window's commands: the menu's command numbers (the menu resource's
// identifiers, kept as they are), which every menu item, Alt key and other
// thread gives to the session (Platform::postCommand / sendCommand). The
// ranges of the drive and echo commands count up from their first member.
#pragma once

namespace vexo {

enum Command : int {
    commandExit = 100,
    commandLoad = 200,
    commandAbout = 300,
    commandInsertDrive1 = 400,     // 400-403
    commandWriteBackDrive1 = 404,  // 404-407
    commandEjectDrive1 = 408,      // 408-411
    commandColourDisplay = 40003,
    commandGreenDisplay = 40004,
    commandResetSwitch = 40005,
    commandClock = 40006,
    commandPause = 40007,
    commandTapeSetting = 40009,
    commandInsertTapeRecording = 40050,  // a recording into the deck, without a reset
    commandMz80b = 40010,
    commandMz2000 = 40011,
    commandSoundOff = 40012,
    commandMusicMode = 40013,
    commandPwmMode = 40014,
    commandKeyCursor2468 = 40015,
    commandKeyCursor00135 = 40016,
    commandKeyTenKey0 = 40017,
    commandDelayPlay = 40018,
    commandPhysical = 40021,
    commandVolume = 40026,
    commandOptionCards = 40027,
    commandEchoOff = 40029,  // 40029 echo off, 40030 Level6 ... 40035 Level1
    // "IPL SW.": the boot program asks for a restart from the boot menu.
    commandIplSw = 40008,
    // Leaves the full-screen display; the boot thread sends it before it opens a file dialog.
    commandLeaveFullScreen = 40022,
    // Not a menu item: the machine's mode or display changed outside a command
    // (a snapshot loaded on the boot thread); the session sets its menu marks
    // and window title from the machine's state again, as after any command.
    commandMachineStateChanged = 40099,
};

// The command n places after first (a drive's or an echo level's).
constexpr Command commandAt(Command first, int n) { return static_cast<Command>(first + n); }

}  // namespace vexo
