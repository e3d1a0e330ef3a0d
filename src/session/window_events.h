// The main window's message handling on the UI thread: what a platform calls
// for each event of its window, and the request check that follows every
// handled message (a RESET or IPL SW. the emulated machine asked for becomes
// a posted command).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/key_event.h"
#include "host/ui_commands.h"
#include "session/ui_queue.h"

namespace vexo {

struct Session;

// Runs one queued message (the UI queue's handler).
void dispatchUiMessage(Session& session, const UiMessage& message);

// Window events. Each ends with the request check.
void onPaint(Session& session);
void onFocusGained(Session& session);
// Deactivation releases every emulated key, as onKeyboardLost does.
void onActivate(Session& session, bool active);
// The window no longer gets the keyboard (a dialog or a menu opened, the
// focus moved away): the releases of the keys held now would go elsewhere,
// so every emulated key is released.
void onKeyboardLost(Session& session);
void onCommand(Session& session, Command command);
void onMenuOpening(Session& session, int position);
// Files dropped on the window, in the order given (session/drop_plan.h).
void onDropFiles(Session& session, const std::vector<std::string>& paths);
// The user closes the window (close box, "終了"): asks Yes / No / Cancel for
// each modified disk image, writes back those answered Yes, then destroys the
// window. False when a question was cancelled or a write-back failed.
bool onClose(Session& session);

// A host key event. It reaches the machine's keys while keysToMachine holds, then the
// window's key handling (Alt-key commands on a key-down with Alt held).
// Returns true when the host should discard the event.
bool onHostKey(Session& session, const HostKeyEvent& event);

// resetRequest -> post RESET, iplRequest -> post IPL SW., in that order.
// The machine calls it (through its request notice) as the program raises a
// request; window events look again.
void checkMachineRequests(Session& session);

}  // namespace vexo
