/*
 * Translates Qt keys to PC keys and back. A host key is looked up in the user map first, then in
 * the keypad table if it carries the keypad modifier, then by arithmetic for letters and digits,
 * and last in the table of other keys. The way back uses the same tables but ignores the user map.
 * Table searches stop at the first match, so row order matters where several Qt keys give one PC
 * key. The user map is one shared object without a lock.
 */
#include "hosts/qt/key_map.h"

#include <utility>

namespace vexo {

namespace {

// One table row. A Qt key stands once in a table, while a PC key may stand in several rows, such
// as minus for both "-" and "_".
struct KeyPair {
    int qtKey;
    PcKey key;
    bool extended;
};

// Keys of the numeric pad (reported with Qt::KeypadModifier).
constexpr KeyPair keypadKeys[] = {
    {Qt::Key_0, PcKey::pad0, false},
    {Qt::Key_1, PcKey::pad1, false},
    {Qt::Key_2, PcKey::pad2, false},
    {Qt::Key_3, PcKey::pad3, false},
    {Qt::Key_4, PcKey::pad4, false},
    {Qt::Key_5, PcKey::pad5, false},
    {Qt::Key_6, PcKey::pad6, false},
    {Qt::Key_7, PcKey::pad7, false},
    {Qt::Key_8, PcKey::pad8, false},
    {Qt::Key_9, PcKey::pad9, false},
    {Qt::Key_Asterisk, PcKey::padMultiply, false},
    {Qt::Key_Plus, PcKey::padPlus, false},
    {Qt::Key_Minus, PcKey::padMinus, false},
    {Qt::Key_Period, PcKey::padPoint, false},
    {Qt::Key_Comma, PcKey::padPoint, false},
    {Qt::Key_Slash, PcKey::padDivide, true},
    {Qt::Key_Enter, PcKey::enter, true},
    {Qt::Key_Return, PcKey::enter, true},
    // Num Lock off: the pad's navigation keys, not extended (the separate block's are).
    {Qt::Key_Insert, PcKey::insert, false},
    {Qt::Key_Delete, PcKey::del, false},
    {Qt::Key_Home, PcKey::home, false},
    {Qt::Key_End, PcKey::end, false},
    {Qt::Key_PageUp, PcKey::pageUp, false},
    {Qt::Key_PageDown, PcKey::pageDown, false},
    {Qt::Key_Left, PcKey::left, false},
    {Qt::Key_Right, PcKey::right, false},
    {Qt::Key_Up, PcKey::up, false},
    {Qt::Key_Down, PcKey::down, false},
};

// Every other key; letters and digits are handled apart (they follow Qt's order).
constexpr KeyPair otherKeys[] = {
    {Qt::Key_Escape, PcKey::escape, false},
    {Qt::Key_Tab, PcKey::tab, false},
    {Qt::Key_Backtab, PcKey::tab, false},
    {Qt::Key_Backspace, PcKey::backspace, false},
    {Qt::Key_Return, PcKey::enter, false},
    {Qt::Key_Enter, PcKey::enter, true},
    {Qt::Key_Insert, PcKey::insert, true},
    {Qt::Key_Delete, PcKey::del, true},
    {Qt::Key_Pause, PcKey::pause, false},
    {Qt::Key_Print, PcKey::printScreen, true},
    {Qt::Key_Home, PcKey::home, true},
    {Qt::Key_End, PcKey::end, true},
    {Qt::Key_Left, PcKey::left, true},
    {Qt::Key_Up, PcKey::up, true},
    {Qt::Key_Right, PcKey::right, true},
    {Qt::Key_Down, PcKey::down, true},
    {Qt::Key_PageUp, PcKey::pageUp, true},
    {Qt::Key_PageDown, PcKey::pageDown, true},
    {Qt::Key_Clear, PcKey::clear, false},
    {Qt::Key_Shift, PcKey::shift, false},
    {Qt::Key_Control, PcKey::ctrl, false},
    {Qt::Key_Alt, PcKey::alt, false},
    {Qt::Key_AltGr, PcKey::alt, true},
    {Qt::Key_Meta, PcKey::meta, true},
    {Qt::Key_Menu, PcKey::menu, true},
    {Qt::Key_CapsLock, PcKey::capsLock, false},
    {Qt::Key_NumLock, PcKey::numLock, true},
    {Qt::Key_ScrollLock, PcKey::scrollLock, false},
    {Qt::Key_Space, PcKey::space, false},
    {Qt::Key_F1, PcKey::f1, false},
    {Qt::Key_F2, PcKey::f2, false},
    {Qt::Key_F3, PcKey::f3, false},
    {Qt::Key_F4, PcKey::f4, false},
    {Qt::Key_F5, PcKey::f5, false},
    {Qt::Key_F6, PcKey::f6, false},
    {Qt::Key_F7, PcKey::f7, false},
    {Qt::Key_F8, PcKey::f8, false},
    {Qt::Key_F9, PcKey::f9, false},
    {Qt::Key_F10, PcKey::f10, false},
    {Qt::Key_F11, PcKey::f11, false},
    {Qt::Key_F12, PcKey::f12, false},
    // Punctuation of a US layout, unshifted and shifted.
    {Qt::Key_Semicolon, PcKey::semicolon, false},
    {Qt::Key_Colon, PcKey::semicolon, false},
    {Qt::Key_Equal, PcKey::equals, false},
    {Qt::Key_Plus, PcKey::equals, false},
    {Qt::Key_Comma, PcKey::comma, false},
    {Qt::Key_Less, PcKey::comma, false},
    {Qt::Key_Minus, PcKey::minus, false},
    {Qt::Key_Underscore, PcKey::minus, false},
    {Qt::Key_Period, PcKey::period, false},
    {Qt::Key_Greater, PcKey::period, false},
    {Qt::Key_Slash, PcKey::slash, false},
    {Qt::Key_Question, PcKey::slash, false},
    {Qt::Key_QuoteLeft, PcKey::backquote, false},
    {Qt::Key_AsciiTilde, PcKey::backquote, false},
    {Qt::Key_BracketLeft, PcKey::leftBracket, false},
    {Qt::Key_BraceLeft, PcKey::leftBracket, false},
    {Qt::Key_Backslash, PcKey::backslash, false},
    {Qt::Key_Bar, PcKey::backslash, false},
    {Qt::Key_yen, PcKey::backslash, false},
    {Qt::Key_BracketRight, PcKey::rightBracket, false},
    {Qt::Key_BraceRight, PcKey::rightBracket, false},
    {Qt::Key_Apostrophe, PcKey::quote, false},
    {Qt::Key_QuoteDbl, PcKey::quote, false},
    // Shifted digits of a US layout.
    {Qt::Key_ParenRight, PcKey::digit0, false},
    {Qt::Key_Exclam, PcKey::digit1, false},
    {Qt::Key_At, PcKey::digit2, false},
    {Qt::Key_NumberSign, PcKey::digit3, false},
    {Qt::Key_Dollar, PcKey::digit4, false},
    {Qt::Key_Percent, PcKey::digit5, false},
    {Qt::Key_AsciiCircum, PcKey::digit6, false},
    {Qt::Key_Ampersand, PcKey::digit7, false},
    {Qt::Key_Asterisk, PcKey::digit8, false},
    {Qt::Key_ParenLeft, PcKey::digit9, false},
    // Keys of Japanese keyboards.
    {Qt::Key_Muhenkan, PcKey::noConvert, false},
    {Qt::Key_Henkan, PcKey::convert, false},
    {Qt::Key_Eisu_toggle, PcKey::eisu, false},
    {Qt::Key_Eisu_Shift, PcKey::eisu, false},
    {Qt::Key_Zenkaku_Hankaku, PcKey::zenkakuHankaku, false},
    {Qt::Key_Hiragana_Katakana, PcKey::hiraganaKatakana, false},
    {Qt::Key_Kana_Lock, PcKey::kana, false},
};

// Relies on PcKey numbering a to z without gaps in alphabetical order: index 2 gives c.
PcKey letterKey(int index) { return static_cast<PcKey>(static_cast<int>(PcKey::a) + index); }
// The same rule for digit0 to digit9.
PcKey digitKey(int index) { return static_cast<PcKey>(static_cast<int>(PcKey::digit0) + index); }

// Built with the defaults on first use, so lookups work before setUserKeyMap has been called.
UserKeyMap& userMap() {
    static UserKeyMap map = defaultUserKeyMap();
    return map;
}

}  // namespace

// End gives No Convert, the PC key of the machine's TAB.
UserKeyMap defaultUserKeyMap() { return {{Qt::Key_End, PcKey::noConvert}}; }

// Replaces the whole map, defaults included; nothing is merged. An empty map leaves only the
// built-in tables.
void setUserKeyMap(UserKeyMap map) { userMap() = std::move(map); }

// The reference is to the live map, whose contents change with the next setUserKeyMap. To edit,
// copy it, change the copy and set that.
const UserKeyMap& userKeyMap() { return userMap(); }

// Keeps a keypad key apart from its twin on the main block: Key_5 is 0x35 alone and 0x40000035 on
// the pad. Other modifiers are left out, so holding Ctrl does not change the code.
int userKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    return qtKey | (modifiers.testFlag(Qt::KeypadModifier) ? keypadKeyFlag : 0);
}

HostKey hostKeyFor(int qtKey, Qt::KeyboardModifiers modifiers) {
    // A user entry hides the tables for that one code only. With the default map the separate End
    // key gives noConvert, while End on the keypad has the flag in its code, misses the map and
    // still gives end. User entries are never reported as extended.
    if (const auto it = userMap().find(userKeyCode(qtKey, modifiers)); it != userMap().end())
        return {it->second, false};
    // Must come before the digit and symbol lookups: "*" on the pad is padMultiply, but "*" from
    // the main block is the shifted 8. A pad key without a row here, such as Key_Clear, goes on to
    // the lookups below.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        for (const KeyPair& k : keypadKeys)
            if (k.qtKey == qtKey) return {k.key, k.extended};
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return {letterKey(qtKey - Qt::Key_A), false};
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return {digitKey(qtKey - Qt::Key_0), false};
    for (const KeyPair& k : otherKeys)
        if (k.qtKey == qtKey) return {k.key, k.extended};
    // No PC key: the default HostKey holds PcKey::none.
    return {};
}

// The reverse of the built-in lookup. It returns the bare Qt key and reports the pad through
// keypad, so a caller who needs a user map code has to add keypadKeyFlag itself.
int qtKeyFor(PcKey key, bool& keypad) {
    keypad = false;
    const int n = static_cast<int>(key);
    if (key >= PcKey::a && key <= PcKey::z) return Qt::Key_A + (n - static_cast<int>(PcKey::a));
    if (key >= PcKey::digit0 && key <= PcKey::digit9) return Qt::Key_0 + (n - static_cast<int>(PcKey::digit0));
    // Keypad digits and operators first: the separate block's keys share Enter and the arrows' keys.
    for (const KeyPair& k : keypadKeys) {
        // The range test keeps Enter and the navigation keys, which also have rows in the keypad
        // table, from being reported as pad keys: enter passes on to the second table and gives
        // Key_Return with keypad false. padPoint gives Key_Period, whose row stands before the
        // comma's.
        if (k.key == key && key >= PcKey::pad0 && key <= PcKey::padDivide) {
            keypad = true;
            return k.qtKey;
        }
    }
    // Unshifted symbols stand before their shifted forms, so equals gives Key_Equal and not
    // Key_Plus.
    for (const KeyPair& k : otherKeys)
        if (k.key == key) return k.qtKey;
    return 0;
}

}  // namespace vexo
