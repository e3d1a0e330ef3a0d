#include "session/host_keys.h"

#include <atomic>

#include "session/session.h"

namespace vexo {

// Installing again replaces the hook, so one flag is the whole state.
void installKeyboardHook(Session& session) { session.keyboardHook.store(true); }
void removeKeyboardHook(Session& session) { session.keyboardHook.store(false); }
bool keyboardHookInstalled(Session& session) { return session.keyboardHook.load(); }

}  // namespace vexo
