// The Alt-key commands and the operations only they reach: full screen,
// the main-memory dump, the snapshot save and the clock steps.
#pragma once

#include <cstdint>
#include <string>

#include "host/key_event.h"

namespace vexo {

struct Session;

// A key pressed with Alt held. Only a first press of a key outside the
// extended block counts, so auto-repeat, the keypad Enter and releases do
// nothing; Alt itself does nothing. Returns true when the key had a command.
bool onAltKey(Session& session, const HostKeyEvent& event);

// Full screen: Alt+Enter toggles; leaving rebuilds the view unless asked not to (command 40022).
bool fullScreenActive(Session& session);
void enterFullScreenMode(Session& session);
void leaveFullScreenMode(Session& session, bool rebuildView);
void toggleFullScreen(Session& session);

// Alt+F4: the 64 KB of main memory into currentFile + ".dat"; the status bar
// says where (or why not). A file there that is no memory dump is replaced
// only when the user says so.
void dumpMainMemory(Session& session);
// Alt+F8: snapshot into currentFile + ".vexo"; "State Save Error" when it
// cannot be created, the status bar says where it went. A file there that is
// no state save file is replaced only when the user says so.
void saveSnapshotCommand(Session& session);
// Saves a snapshot to path with the same hold and message (the headless --save-snapshot); true when saved.
bool saveSnapshotTo(Session& session, const std::string& path);
// Alt+F9 / Alt+F10: 1000 kHz down or up within the clock limits, applied to processor and sound.
void clockStepDown(Session& session);
void clockStepUp(Session& session);

}  // namespace vexo
