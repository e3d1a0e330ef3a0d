// A key event as a host hands it to the core: which key of the PC keyboard,
// what happened to it and whether Alt was held.
//
// Every host translates its own key names into PcKey; the key table
// (machine/keyboard.h) turns a PcKey into the machine's key.
#pragma once

#include <cstdint>

namespace vexo {

// The keys of a PC keyboard. Their numbers are fixed: they index the key
// table (and are its entries' keyCode), they are the key numbers extension
// boards send and the numbers the Qt host's key-mapping settings store (the
// numbering of the Windows virtual keys). The punctuation keys are named by
// what a US layout prints on them.
enum class PcKey : uint8_t {
    none = 0x00,
    backspace = 0x08,
    tab = 0x09,
    clear = 0x0C,
    enter = 0x0D,
    shift = 0x10,
    ctrl = 0x11,
    alt = 0x12,
    pause = 0x13,
    capsLock = 0x14,
    kana = 0x15,
    escape = 0x1B,
    convert = 0x1C,    // 変換 (henkan)
    noConvert = 0x1D,  // 無変換 (muhenkan)
    space = 0x20,
    pageUp = 0x21,
    pageDown = 0x22,
    end = 0x23,
    home = 0x24,
    left = 0x25,
    up = 0x26,
    right = 0x27,
    down = 0x28,
    printScreen = 0x2C,
    insert = 0x2D,
    del = 0x2E,
    digit0 = 0x30,
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    a = 0x41,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    meta = 0x5B,
    menu = 0x5D,
    pad0 = 0x60,
    pad1,
    pad2,
    pad3,
    pad4,
    pad5,
    pad6,
    pad7,
    pad8,
    pad9,
    padMultiply,
    padPlus,
    padMinus = 0x6D,
    padPoint,
    padDivide,
    f1 = 0x70,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    numLock = 0x90,
    scrollLock = 0x91,
    semicolon = 0xBA,  // JIS: ":"
    equals = 0xBB,     // JIS: ";"
    comma = 0xBC,
    minus = 0xBD,
    period = 0xBE,
    slash = 0xBF,
    backquote = 0xC0,  // JIS: "@"
    leftBracket = 0xDB,
    backslash = 0xDC,  // JIS: the yen key
    rightBracket = 0xDD,
    quote = 0xDE,         // JIS: "^"
    backslash102 = 0xE2,  // the 102-key layout's key beside left Shift (JIS: "_ \" ろ)
    eisu = 0xF0,          // 英数 (caps lock on a JIS keyboard)
    hiraganaKatakana = 0xF2,
    zenkakuHankaku = 0xF3,
};

enum class KeyAction : uint8_t {
    press,    // the key went down
    repeat,   // the key is held and auto-repeats
    release,  // the key went up
};

struct HostKeyEvent {
    PcKey key = PcKey::none;
    KeyAction action = KeyAction::press;
    bool alt = false;  // Alt held (for the Alt key itself: down on its press, up on its release)
    // A key of the keyboard's extended block (keypad Enter, the separate arrow
    // and navigation keys): Alt with the keypad Enter is not Alt+Enter.
    bool extended = false;
};

}  // namespace vexo
