// The keys of the MZ-80B/MZ-2000 keyboard, named as the machine names them.
// A key's value is its place in the key matrix: row * 8 + bit, the row being
// the one the program selects through port E8 and the bit the one that reads
// 0 on port EA while the key is down.
#pragma once

#include <cstdint>

namespace vexo {

enum class MzKey : uint8_t {
    // row 0
    f1 = 0 * 8,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    // row 1: the last function keys and the right-hand keys of the numeric pad
    f9 = 1 * 8,
    f10,
    pad8,
    pad9,
    pad00,
    padPoint,
    padPlus,
    padMinus,
    // row 2
    pad0 = 2 * 8,
    pad1,
    pad2,
    pad3,
    pad4,
    pad5,
    pad6,
    pad7,
    // row 3
    tab = 3 * 8,
    space,
    cr,
    up,
    down,
    left,
    right,
    breakKey,
    // row 4
    slash = 4 * 8,
    a,
    b,
    c,
    d,
    e,
    f,
    g,
    // row 5
    h = 5 * 8,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    // row 6
    p = 6 * 8,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    // row 7
    x = 7 * 8,
    y,
    z,
    caret,
    backslash,
    question,  // the key right of "/": "?" plain
    period,
    comma,
    // row 8
    digit0 = 8 * 8,
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    // row 9 (bit 7 has no key)
    digit8 = 9 * 8,
    digit9,
    colon,
    semicolon,
    minus,
    at,
    leftBracket,
    // row 10 (bits 1 and 4-7 have no key)
    rightBracket = 10 * 8,
    clrHome = 10 * 8 + 2,
    instDel,
    // row 11 (bits 4-7 have no key): GRPH and KANA switch their mode on and
    // off, SFT LOCK locks SHIFT; the three modes exclude each other and CR or
    // BREAK ends them. The machine has no CTRL key.
    grph = 11 * 8,
    sftLock,
    shift,
    kana,
};

constexpr uint8_t mzKeyRow(MzKey key) { return static_cast<uint8_t>(static_cast<uint8_t>(key) >> 3); }
constexpr uint8_t mzKeyBit(MzKey key) { return static_cast<uint8_t>(static_cast<uint8_t>(key) & 7); }
// The key's row value with its bit clear, the rest set (the matrix is active low).
constexpr uint8_t mzKeyMask(MzKey key) { return static_cast<uint8_t>(~(1u << mzKeyBit(key))); }
constexpr MzKey mzKeyAt(int row, int bit) { return static_cast<MzKey>(row * 8 + bit); }

// The key's name as its keytop reads ("A", "pad 8", "SFT LOCK", "?"); "" for a
// place of the matrix without a key.
const char* mzKeyName(MzKey key);

}  // namespace vexo
