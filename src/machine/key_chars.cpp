/*
 * Turns a character code into the key, SHIFT state and keyboard mode that type it. The rows of
 * codeKeys are spread at compile time into a table with one slot for each byte value, so a lookup
 * is a single index and a code without a row gives an empty result. modeKey supplies the other
 * half of typing a character: the key to press when the mode asked for is not the one in force.
 * Nothing here remembers the machine's current mode, so a caller typing text has to keep track of
 * it between characters.
 */
#include "machine/key_chars.h"

#include <array>

namespace vexo {

namespace {

// One row of the list below: a character code and what types it. The same key may appear in
// several rows, told apart by SHIFT and mode: digit3 gives 33 plain, 23 with SHIFT, B1 in KANA
// mode and A7 in KANA mode with SHIFT (codes in hex). The code itself should stay unique, because
// codeTable keeps one entry per code.
struct CodeKey {
    uint8_t code;
    MzKey key;
    bool shift;
    // The mode that must already be on when the key goes down. The rows use normal, kana and grph;
    // none uses sftLock, so keyOfCode never returns that mode, and lower case letters are reached
    // through SHIFT instead.
    KeyMode mode;
};

// Measured key by key on the machine's BASIC: the key each character is
// typed with (where several keys type it, the main keyboard's).
constexpr CodeKey codeKeys[] = {
    {0x20, MzKey::space, false, KeyMode::normal},         // SPACE
    {0x21, MzKey::digit1, true, KeyMode::normal},         // !
    {0x22, MzKey::digit2, true, KeyMode::normal},         // "
    {0x23, MzKey::digit3, true, KeyMode::normal},         // #
    {0x24, MzKey::digit4, true, KeyMode::normal},         // $
    {0x25, MzKey::digit5, true, KeyMode::normal},         // %
    {0x26, MzKey::digit6, true, KeyMode::normal},         // &
    {0x27, MzKey::digit7, true, KeyMode::normal},         // '
    {0x28, MzKey::digit8, true, KeyMode::normal},         // (
    {0x29, MzKey::digit9, true, KeyMode::normal},         // )
    {0x2A, MzKey::colon, true, KeyMode::normal},          // *
    {0x2B, MzKey::padPlus, false, KeyMode::normal},       // +
    {0x2C, MzKey::comma, false, KeyMode::normal},         // ,
    {0x2D, MzKey::minus, false, KeyMode::normal},         // -
    {0x2E, MzKey::period, false, KeyMode::normal},        // .
    {0x2F, MzKey::slash, false, KeyMode::normal},         // /
    {0x30, MzKey::digit0, false, KeyMode::normal},        // 0
    {0x31, MzKey::digit1, false, KeyMode::normal},        // 1
    {0x32, MzKey::digit2, false, KeyMode::normal},        // 2
    {0x33, MzKey::digit3, false, KeyMode::normal},        // 3
    {0x34, MzKey::digit4, false, KeyMode::normal},        // 4
    {0x35, MzKey::digit5, false, KeyMode::normal},        // 5
    {0x36, MzKey::digit6, false, KeyMode::normal},        // 6
    {0x37, MzKey::digit7, false, KeyMode::normal},        // 7
    {0x38, MzKey::digit8, false, KeyMode::normal},        // 8
    {0x39, MzKey::digit9, false, KeyMode::normal},        // 9
    {0x3A, MzKey::colon, false, KeyMode::normal},         // :
    {0x3B, MzKey::semicolon, false, KeyMode::normal},     // ;
    {0x3C, MzKey::comma, true, KeyMode::normal},          // <
    {0x3D, MzKey::minus, true, KeyMode::normal},          // =
    {0x3E, MzKey::period, true, KeyMode::normal},         // >
    {0x3F, MzKey::question, false, KeyMode::normal},      // ?
    {0x40, MzKey::at, false, KeyMode::normal},            // @
    {0x41, MzKey::a, false, KeyMode::normal},             // A
    {0x42, MzKey::b, false, KeyMode::normal},             // B
    {0x43, MzKey::c, false, KeyMode::normal},             // C
    {0x44, MzKey::d, false, KeyMode::normal},             // D
    {0x45, MzKey::e, false, KeyMode::normal},             // E
    {0x46, MzKey::f, false, KeyMode::normal},             // F
    {0x47, MzKey::g, false, KeyMode::normal},             // G
    {0x48, MzKey::h, false, KeyMode::normal},             // H
    {0x49, MzKey::i, false, KeyMode::normal},             // I
    {0x4A, MzKey::j, false, KeyMode::normal},             // J
    {0x4B, MzKey::k, false, KeyMode::normal},             // K
    {0x4C, MzKey::l, false, KeyMode::normal},             // L
    {0x4D, MzKey::m, false, KeyMode::normal},             // M
    {0x4E, MzKey::n, false, KeyMode::normal},             // N
    {0x4F, MzKey::o, false, KeyMode::normal},             // O
    {0x50, MzKey::p, false, KeyMode::normal},             // P
    {0x51, MzKey::q, false, KeyMode::normal},             // Q
    {0x52, MzKey::r, false, KeyMode::normal},             // R
    {0x53, MzKey::s, false, KeyMode::normal},             // S
    {0x54, MzKey::t, false, KeyMode::normal},             // T
    {0x55, MzKey::u, false, KeyMode::normal},             // U
    {0x56, MzKey::v, false, KeyMode::normal},             // V
    {0x57, MzKey::w, false, KeyMode::normal},             // W
    {0x58, MzKey::x, false, KeyMode::normal},             // X
    {0x59, MzKey::y, false, KeyMode::normal},             // Y
    {0x5A, MzKey::z, false, KeyMode::normal},             // Z
    {0x5B, MzKey::leftBracket, false, KeyMode::normal},   // [
    {0x5C, MzKey::backslash, false, KeyMode::normal},     // backslash
    {0x5D, MzKey::rightBracket, false, KeyMode::normal},  // ]
    {0x5E, MzKey::caret, false, KeyMode::normal},         // ^
    {0x5F, MzKey::digit0, true, KeyMode::normal},         // _
    {0x60, MzKey::at, true, KeyMode::normal},             // `
    {0x61, MzKey::a, true, KeyMode::normal},              // a
    {0x62, MzKey::b, true, KeyMode::normal},              // b
    {0x63, MzKey::c, true, KeyMode::normal},              // c
    {0x64, MzKey::d, true, KeyMode::normal},              // d
    {0x65, MzKey::e, true, KeyMode::normal},              // e
    {0x66, MzKey::f, true, KeyMode::normal},              // f
    {0x67, MzKey::g, true, KeyMode::normal},              // g
    {0x68, MzKey::h, true, KeyMode::normal},              // h
    {0x69, MzKey::i, true, KeyMode::normal},              // i
    {0x6A, MzKey::j, true, KeyMode::normal},              // j
    {0x6B, MzKey::k, true, KeyMode::normal},              // k
    {0x6C, MzKey::l, true, KeyMode::normal},              // l
    {0x6D, MzKey::m, true, KeyMode::normal},              // m
    {0x6E, MzKey::n, true, KeyMode::normal},              // n
    {0x6F, MzKey::o, true, KeyMode::normal},              // o
    {0x70, MzKey::p, true, KeyMode::normal},              // p
    {0x71, MzKey::q, true, KeyMode::normal},              // q
    {0x72, MzKey::r, true, KeyMode::normal},              // r
    {0x73, MzKey::s, true, KeyMode::normal},              // s
    {0x74, MzKey::t, true, KeyMode::normal},              // t
    {0x75, MzKey::u, true, KeyMode::normal},              // u
    {0x76, MzKey::v, true, KeyMode::normal},              // v
    {0x77, MzKey::w, true, KeyMode::normal},              // w
    {0x78, MzKey::x, true, KeyMode::normal},              // x
    {0x79, MzKey::y, true, KeyMode::normal},              // y
    {0x7A, MzKey::z, true, KeyMode::normal},              // z
    {0x7B, MzKey::leftBracket, true, KeyMode::normal},    // {
    {0x7C, MzKey::backslash, true, KeyMode::normal},      // |
    {0x7D, MzKey::rightBracket, true, KeyMode::normal},   // }
    {0x7E, MzKey::caret, true, KeyMode::normal},          // ~
    {0xA1, MzKey::period, true, KeyMode::kana},           // ｡
    {0xA2, MzKey::leftBracket, true, KeyMode::kana},      // ｢
    {0xA3, MzKey::rightBracket, true, KeyMode::kana},     // ｣
    {0xA4, MzKey::w, true, KeyMode::grph},                // ､
    {0xA5, MzKey::x, true, KeyMode::grph},                // ･
    {0xA6, MzKey::backslash, false, KeyMode::kana},       // ｦ
    {0xA7, MzKey::digit3, true, KeyMode::kana},           // ｧ
    {0xA8, MzKey::e, true, KeyMode::kana},                // ｨ
    {0xA9, MzKey::digit4, true, KeyMode::kana},           // ｩ
    {0xAA, MzKey::digit5, true, KeyMode::kana},           // ｪ
    {0xAB, MzKey::digit6, true, KeyMode::kana},           // ｫ
    {0xAC, MzKey::digit7, true, KeyMode::kana},           // ｬ
    {0xAD, MzKey::digit8, true, KeyMode::kana},           // ｭ
    {0xAE, MzKey::digit9, true, KeyMode::kana},           // ｮ
    {0xAF, MzKey::z, true, KeyMode::kana},                // ｯ
    {0xB0, MzKey::y, true, KeyMode::grph},                // ｰ
    {0xB1, MzKey::digit3, false, KeyMode::kana},          // ｱ
    {0xB2, MzKey::e, false, KeyMode::kana},               // ｲ
    {0xB3, MzKey::digit4, false, KeyMode::kana},          // ｳ
    {0xB4, MzKey::digit5, false, KeyMode::kana},          // ｴ
    {0xB5, MzKey::digit6, false, KeyMode::kana},          // ｵ
    {0xB6, MzKey::t, false, KeyMode::kana},               // ｶ
    {0xB7, MzKey::g, false, KeyMode::kana},               // ｷ
    {0xB8, MzKey::h, false, KeyMode::kana},               // ｸ
    {0xB9, MzKey::colon, false, KeyMode::kana},           // ｹ
    {0xBA, MzKey::b, false, KeyMode::kana},               // ｺ
    {0xBB, MzKey::x, false, KeyMode::kana},               // ｻ
    {0xBC, MzKey::d, false, KeyMode::kana},               // ｼ
    {0xBD, MzKey::r, false, KeyMode::kana},               // ｽ
    {0xBE, MzKey::p, false, KeyMode::kana},               // ｾ
    {0xBF, MzKey::c, false, KeyMode::kana},               // ｿ
    {0xC0, MzKey::q, false, KeyMode::kana},               // ﾀ
    {0xC1, MzKey::a, false, KeyMode::kana},               // ﾁ
    {0xC2, MzKey::z, false, KeyMode::kana},               // ﾂ
    {0xC3, MzKey::w, false, KeyMode::kana},               // ﾃ
    {0xC4, MzKey::s, false, KeyMode::kana},               // ﾄ
    {0xC5, MzKey::u, false, KeyMode::kana},               // ﾅ
    {0xC6, MzKey::i, false, KeyMode::kana},               // ﾆ
    {0xC7, MzKey::digit1, false, KeyMode::kana},          // ﾇ
    {0xC8, MzKey::comma, false, KeyMode::kana},           // ﾈ
    {0xC9, MzKey::k, false, KeyMode::kana},               // ﾉ
    {0xCA, MzKey::f, false, KeyMode::kana},               // ﾊ
    {0xCB, MzKey::v, false, KeyMode::kana},               // ﾋ
    {0xCC, MzKey::digit2, false, KeyMode::kana},          // ﾌ
    {0xCD, MzKey::caret, false, KeyMode::kana},           // ﾍ
    {0xCE, MzKey::minus, false, KeyMode::kana},           // ﾎ
    {0xCF, MzKey::j, false, KeyMode::kana},               // ﾏ
    {0xD0, MzKey::n, false, KeyMode::kana},               // ﾐ
    {0xD1, MzKey::rightBracket, false, KeyMode::kana},    // ﾑ
    {0xD2, MzKey::slash, false, KeyMode::kana},           // ﾒ
    {0xD3, MzKey::m, false, KeyMode::kana},               // ﾓ
    {0xD4, MzKey::digit7, false, KeyMode::kana},          // ﾔ
    {0xD5, MzKey::digit8, false, KeyMode::kana},          // ﾕ
    {0xD6, MzKey::digit9, false, KeyMode::kana},          // ﾖ
    {0xD7, MzKey::o, false, KeyMode::kana},               // ﾗ
    {0xD8, MzKey::l, false, KeyMode::kana},               // ﾘ
    {0xD9, MzKey::period, false, KeyMode::kana},          // ﾙ
    {0xDA, MzKey::semicolon, false, KeyMode::kana},       // ﾚ
    {0xDB, MzKey::question, false, KeyMode::kana},        // ﾛ
    {0xDC, MzKey::digit0, false, KeyMode::kana},          // ﾜ
    {0xDD, MzKey::y, false, KeyMode::kana},               // ﾝ
    {0xDE, MzKey::at, false, KeyMode::kana},              // ﾞ
    {0xDF, MzKey::leftBracket, false, KeyMode::kana},     // ﾟ
};

// Spreads the rows over a table indexed directly by character code. It has to remain usable in a
// constant expression, because keysByCode is constexpr; assigning a value to a std::optional there
// needs C++20.
constexpr std::array<std::optional<CharKey>, 256> codeTable() {
    // All 256 slots start out empty, and those without a row stay so. That is how keyOfCode tells
    // a code that cannot be typed from a real entry; a default CharKey would look like an
    // unshifted SPACE.
    std::array<std::optional<CharKey>, 256> table{};
    // Row order does not matter as long as codes are unique; with two rows for one code the later
    // would silently replace the earlier. The row for 61 hex, for example, fills slot 97 with key
    // a, SHIFT held, normal mode.
    for (const CodeKey& k : codeKeys) table[k.code] = CharKey{k.key, k.shift, k.mode};
    return table;
}

// Computed by the compiler, so lookups need no set-up call and do not depend on the order in which
// static objects are initialised. The data is constant and can be read from several threads at
// once.
constexpr std::array<std::optional<CharKey>, 256> keysByCode = codeTable();

}  // namespace

// Needs no range check, as a uint8_t cannot go past the 256 slots. A plain char with its top bit
// set also lands correctly, since the conversion wraps: -79 becomes 177, or B1 hex, which gives
// digit3 in KANA mode. The result can be empty, for instance for 0D or 7F hex, so callers must
// test it before using the key.
std::optional<CharKey> keyOfCode(uint8_t code) { return keysByCode[code]; }

// Gives the key to press for a mode change. Going from B1 hex (KANA mode) to 41 hex (normal mode),
// a caller has to press the KANA key again before pressing a, so it asks for the key of the mode
// being left, not that of normal.
MzKey modeKey(KeyMode mode) {
    switch (mode) {
        case KeyMode::kana:
            return MzKey::kana;
        case KeyMode::grph:
            return MzKey::grph;
        case KeyMode::sftLock:
            return MzKey::sftLock;
        // Listed by name rather than covered by a default label, so that a compiler can warn when
        // a new KeyMode value is added without a case here.
        case KeyMode::normal:
            break;
    }
    // SPACE is a real key that types a character, so a caller should check for normal before
    // pressing the result. A value outside the enumeration ends up here too.
    return MzKey::space;
}

}  // namespace vexo
