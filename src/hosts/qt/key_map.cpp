#include "hosts/qt/key_map.h"

#include <utility>

namespace vexo {

namespace {

struct KeyPair {
    int qtKey;
    uint8_t virtualKey;
    bool extended;
};

// Keys of the numeric pad (reported with Qt::KeypadModifier).
constexpr KeyPair keypadKeys[] = {
    {Qt::Key_0, 0x60, false},
    {Qt::Key_1, 0x61, false},
    {Qt::Key_2, 0x62, false},
    {Qt::Key_3, 0x63, false},
    {Qt::Key_4, 0x64, false},
    {Qt::Key_5, 0x65, false},
    {Qt::Key_6, 0x66, false},
    {Qt::Key_7, 0x67, false},
    {Qt::Key_8, 0x68, false},
    {Qt::Key_9, 0x69, false},
    {Qt::Key_Asterisk, 0x6A, false},
    {Qt::Key_Plus, 0x6B, false},
    {Qt::Key_Minus, 0x6D, false},
    {Qt::Key_Period, 0x6E, false},
    {Qt::Key_Comma, 0x6E, false},
    {Qt::Key_Slash, 0x6F, true},
    {Qt::Key_Enter, 0x0D, true},
    {Qt::Key_Return, 0x0D, true},
    // Num Lock off: the pad's navigation keys, not extended (the separate block's are).
    {Qt::Key_Insert, 0x2D, false},
    {Qt::Key_Delete, 0x2E, false},
    {Qt::Key_Home, 0x24, false},
    {Qt::Key_End, 0x23, false},
    {Qt::Key_PageUp, 0x21, false},
    {Qt::Key_PageDown, 0x22, false},
    {Qt::Key_Left, 0x25, false},
    {Qt::Key_Right, 0x27, false},
    {Qt::Key_Up, 0x26, false},
    {Qt::Key_Down, 0x28, false},
};

// Every other key; letters and digits are handled apart (their codes are their characters).
constexpr KeyPair otherKeys[] = {
    {Qt::Key_Escape, 0x1B, false},
    {Qt::Key_Tab, 0x09, false},
    {Qt::Key_Backtab, 0x09, false},
    {Qt::Key_Backspace, 0x08, false},
    {Qt::Key_Return, 0x0D, false},
    {Qt::Key_Enter, 0x0D, true},
    {Qt::Key_Insert, 0x2D, true},
    {Qt::Key_Delete, 0x2E, true},
    {Qt::Key_Pause, 0x13, false},
    {Qt::Key_Print, 0x2C, true},
    {Qt::Key_Home, 0x24, true},
    {Qt::Key_End, 0x23, true},
    {Qt::Key_Left, 0x25, true},
    {Qt::Key_Up, 0x26, true},
    {Qt::Key_Right, 0x27, true},
    {Qt::Key_Down, 0x28, true},
    {Qt::Key_PageUp, 0x21, true},
    {Qt::Key_PageDown, 0x22, true},
    {Qt::Key_Clear, 0x0C, false},
    {Qt::Key_Shift, 0x10, false},
    {Qt::Key_Control, 0x11, false},
    {Qt::Key_Alt, 0x12, false},
    {Qt::Key_AltGr, 0x12, true},
    {Qt::Key_Meta, 0x5B, true},
    {Qt::Key_Menu, 0x5D, true},
    {Qt::Key_CapsLock, 0x14, false},
    {Qt::Key_NumLock, 0x90, true},
    {Qt::Key_ScrollLock, 0x91, false},
    {Qt::Key_Space, 0x20, false},
    {Qt::Key_F1, 0x70, false},
    {Qt::Key_F2, 0x71, false},
    {Qt::Key_F3, 0x72, false},
    {Qt::Key_F4, 0x73, false},
    {Qt::Key_F5, 0x74, false},
    {Qt::Key_F6, 0x75, false},
    {Qt::Key_F7, 0x76, false},
    {Qt::Key_F8, 0x77, false},
    {Qt::Key_F9, 0x78, false},
    {Qt::Key_F10, 0x79, false},
    {Qt::Key_F11, 0x7A, false},
    {Qt::Key_F12, 0x7B, false},
    // Punctuation of a US layout, unshifted and shifted.
    {Qt::Key_Semicolon, 0xBA, false},
    {Qt::Key_Colon, 0xBA, false},
    {Qt::Key_Equal, 0xBB, false},
    {Qt::Key_Plus, 0xBB, false},
    {Qt::Key_Comma, 0xBC, false},
    {Qt::Key_Less, 0xBC, false},
    {Qt::Key_Minus, 0xBD, false},
    {Qt::Key_Underscore, 0xBD, false},
    {Qt::Key_Period, 0xBE, false},
    {Qt::Key_Greater, 0xBE, false},
    {Qt::Key_Slash, 0xBF, false},
    {Qt::Key_Question, 0xBF, false},
    {Qt::Key_QuoteLeft, 0xC0, false},
    {Qt::Key_AsciiTilde, 0xC0, false},
    {Qt::Key_BracketLeft, 0xDB, false},
    {Qt::Key_BraceLeft, 0xDB, false},
    {Qt::Key_Backslash, 0xDC, false},
    {Qt::Key_Bar, 0xDC, false},
    {Qt::Key_yen, 0xDC, false},
    {Qt::Key_BracketRight, 0xDD, false},
    {Qt::Key_BraceRight, 0xDD, false},
    {Qt::Key_Apostrophe, 0xDE, false},
    {Qt::Key_QuoteDbl, 0xDE, false},
    // Shifted digits of a US layout.
    {Qt::Key_ParenRight, 0x30, false},
    {Qt::Key_Exclam, 0x31, false},
    {Qt::Key_At, 0x32, false},
    {Qt::Key_NumberSign, 0x33, false},
    {Qt::Key_Dollar, 0x34, false},
    {Qt::Key_Percent, 0x35, false},
    {Qt::Key_AsciiCircum, 0x36, false},
    {Qt::Key_Ampersand, 0x37, false},
    {Qt::Key_Asterisk, 0x38, false},
    {Qt::Key_ParenLeft, 0x39, false},
    // Keys of Japanese keyboards.
    {Qt::Key_Muhenkan, 0x1D, false},
    {Qt::Key_Henkan, 0x1C, false},
    {Qt::Key_Eisu_toggle, 0xF0, false},
    {Qt::Key_Eisu_Shift, 0xF0, false},
    {Qt::Key_Zenkaku_Hankaku, 0xF3, false},
    {Qt::Key_Hiragana_Katakana, 0xF2, false},
    {Qt::Key_Kana_Lock, 0x15, false},
};

constexpr uint8_t vkMzTab = 0x1D;  // the key table's row 3 bit 0

UserKeyMap& userMap() {
    static UserKeyMap map = defaultUserKeyMap();
    return map;
}

}  // namespace

UserKeyMap defaultUserKeyMap() { return {{Qt::Key_End, vkMzTab}}; }

void setUserKeyMap(UserKeyMap map) { userMap() = std::move(map); }

const UserKeyMap& userKeyMap() { return userMap(); }

int userKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    return qtKey | (modifiers.testFlag(Qt::KeypadModifier) ? keypadKeyFlag : 0);
}

HostKey hostKeyFor(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (const auto it = userMap().find(userKeyCode(qtKey, modifiers)); it != userMap().end())
        return {it->second, false};
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        for (const KeyPair& k : keypadKeys)
            if (k.qtKey == qtKey) return {k.virtualKey, k.extended};
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return {static_cast<uint8_t>(qtKey), false};
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return {static_cast<uint8_t>(qtKey), false};
    for (const KeyPair& k : otherKeys)
        if (k.qtKey == qtKey) return {k.virtualKey, k.extended};
    return {};
}

int qtKeyFor(uint8_t virtualKey, bool& keypad) {
    keypad = false;
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) return virtualKey;
    // Keypad digits and operators first: the separate block's keys share Enter and the arrows' codes.
    for (const KeyPair& k : keypadKeys) {
        if (k.virtualKey == virtualKey && virtualKey >= 0x60 && virtualKey <= 0x6F) {
            keypad = true;
            return k.qtKey;
        }
    }
    for (const KeyPair& k : otherKeys)
        if (k.virtualKey == virtualKey) return k.qtKey;
    return 0;
}

}  // namespace vexo
