// The keyboard hook's state and the keystroke flags of host key events.
//
// A platform turns each key event into a Windows virtual-key code and a flags
// word built by keystrokeFlags, and hands both to onHostKey
// (frontend/window_procedure.h). While the hook is installed the event
// reaches the key matrix (keyEvent); with Alt held it is a command instead.
#pragma once

#include <cstdint>

namespace vexo {

// Flags word of a key message: repeat count 1 (bits 0-15), extended key
// (bit 24), Alt held (bit 29), key was down before (bit 30), released (bit 31).
constexpr uint32_t keystrokeFlags(bool released, bool wasDown, bool alt, bool extended = false) {
    return 1u | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) | (wasDown ? 1u << 30 : 0u) |
           (released ? 1u << 31 : 0u);
}

constexpr uint32_t vkReturn = 0x0D;
constexpr uint32_t vkAlt = 0x12;  // VK_MENU
constexpr uint32_t vkF1 = 0x70;

// The hook: installed at window creation, focus, activation, every key
// message and after the About and Clock dialogs; removed on deactivation,
// before those dialogs and at shutdown. At most one is installed.
void installKeyboardHook();
void removeKeyboardHook();
bool keyboardHookInstalled();

}  // namespace vexo
