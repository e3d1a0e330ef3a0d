// Command numbers that threads below the session post or send to the UI
// thread (Platform::postCommand / sendCommand). They are menu command numbers
// too; the session's command table uses these constants, not copies.
#pragma once

namespace vexo {

// "IPL SW.": the boot program asks for a restart from the boot menu.
inline constexpr int commandIplSw = 40008;
// Leaves the full-screen display; the boot thread sends it before it opens a file dialog.
inline constexpr int commandLeaveFullScreen = 40022;
// Not a menu item: the machine's mode or display changed outside a command
// (a snapshot loaded on the boot thread); the session sets its menu marks
// and window title from the machine's state again, as after any command.
inline constexpr int commandMachineStateChanged = 40099;

}  // namespace vexo
