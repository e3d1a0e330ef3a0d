// A key event as a host hands it to the core: which key, what happened to it
// and whether Alt was held.
//
// Keys are named by Windows virtual-key codes: they index the key table and
// are the codes extension boards send, so every host translates its own key
// names into them.
#pragma once

#include <cstdint>

namespace vexo {

enum class KeyAction : uint8_t {
    press,    // the key went down
    repeat,   // the key is held and auto-repeats
    release,  // the key went up
};

struct HostKeyEvent {
    uint8_t key = 0;  // virtual-key code
    KeyAction action = KeyAction::press;
    bool alt = false;  // Alt held (for the Alt key itself: down on its press, up on its release)
    // A key of the keyboard's extended block (keypad Enter, the separate arrow
    // and navigation keys): Alt with the keypad Enter is not Alt+Enter.
    bool extended = false;
};

// Virtual-key codes the core names.
constexpr uint8_t vkReturn = 0x0D;
constexpr uint8_t vkAlt = 0x12;  // VK_MENU
constexpr uint8_t vkF1 = 0x70;

}  // namespace vexo
