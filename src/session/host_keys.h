// The keyboard hook's state.
//
// A host turns each of its key events into a HostKeyEvent (host/key_event.h)
// and hands it to onHostKey (session/window_procedure.h). While the hook is
// installed the event reaches the key matrix (keyEvent); with Alt held it is a
// command instead.
#pragma once

#include "host/key_event.h"

namespace vexo {

struct Session;

// The hook: installed at window creation, focus, activation, every key
// message and after the About and Clock dialogs; removed on deactivation,
// before those dialogs and at shutdown. At most one is installed.
void installKeyboardHook(Session& session);
void removeKeyboardHook(Session& session);
bool keyboardHookInstalled(Session& session);

}  // namespace vexo
