// The menu's check marks and the window title, derived from the machine's
// state. Devices only change state; the session calls refreshMenuState after
// each command and after anything else that changes what the marks show (a
// snapshot restores the mode and the monitor).
//
// The last marks and title handed to the platform are remembered, so a
// refresh asks the platform only for what changed (a host may have to post
// each call to its UI thread).
#pragma once

namespace vexo {

struct Session;

// Window titles of the two modes (four spaces before "<<").
inline constexpr const char* titleMz2000 = "Vexo-Trun    <<MZ-2000 Mode>>";
inline constexpr const char* titleMz80b = "Vexo-Trun    <<MZ-80B Mode>>";
// Between the mode's title and the name of the medium in use.
inline constexpr const char* mediumSeparator = "  -  ";

// UI thread: sets every check mark and the title that differ from the state.
void refreshMenuState(Session& session);
// Forgets what was set: the next refresh sets every mark and the title (a new
// window or platform).
void forgetMenuState(Session& session);

}  // namespace vexo
