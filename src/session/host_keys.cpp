#include "session/host_keys.h"

#include <atomic>

namespace vexo {

namespace {
std::atomic<bool> hookInstalled{false};
}

// Installing again replaces the hook, so one flag is the whole state.
void installKeyboardHook() { hookInstalled.store(true); }
void removeKeyboardHook() { hookInstalled.store(false); }
bool keyboardHookInstalled() { return hookInstalled.load(); }

}  // namespace vexo
