/*
 * Turns host text into the machine's one-byte codes and back, with Unicode characters as the step
 * between. Incoming bytes are taken as UTF-8 if all of them are valid, otherwise as Shift-JIS if
 * that fits throughout. Text that is neither is read as UTF-8 with the bad bytes left out and
 * counted, or passed through unchanged by utf8FromHost. machineTextFromHost then maps each
 * character to codes, settles line ends and adds up what was lost. The functions share only
 * constant tables, so they can be called in any order.
 */
#include "formats/host_text.h"

#include <cstdint>
#include <optional>

namespace vexo {

namespace {

// A mark is a code of its own behind the kana, so ガ takes two codes: B6 DE.
constexpr uint8_t voiced = 0xDE, semiVoiced = 0xDF;

// Full-width katakana U+30A1-U+30FA as half-width codes: the kana, and its
// voicing mark or 0. Kana the set lacks take the nearest it has (ヰ as ｲ).
struct Kana {
    uint8_t code, mark;
};
// Indexed by character minus U+30A1, so the order is essential: ガ, U+30AC, is entry 11.
constexpr Kana fullWidthKatakana[] = {
    {0xA7, 0},      {0xB1, 0},      {0xA8, 0},          {0xB2, 0},      {0xA9, 0}, {0xB3, 0},  // ァアィイゥウ
    {0xAA, 0},      {0xB4, 0},      {0xAB, 0},          {0xB5, 0},                             // ェエォオ
    {0xB6, 0},      {0xB6, voiced}, {0xB7, 0},          {0xB7, voiced}, {0xB8, 0}, {0xB8, voiced},  // カガキギクグ
    {0xB9, 0},      {0xB9, voiced}, {0xBA, 0},          {0xBA, voiced},                             // ケゲコゴ
    {0xBB, 0},      {0xBB, voiced}, {0xBC, 0},          {0xBC, voiced}, {0xBD, 0}, {0xBD, voiced},  // サザシジスズ
    {0xBE, 0},      {0xBE, voiced}, {0xBF, 0},          {0xBF, voiced},                             // セゼソゾ
    {0xC0, 0},      {0xC0, voiced}, {0xC1, 0},          {0xC1, voiced}, {0xAF, 0},                  // タダチヂッ
    {0xC2, 0},      {0xC2, voiced}, {0xC3, 0},          {0xC3, voiced}, {0xC4, 0}, {0xC4, voiced},  // ツヅテデトド
    {0xC5, 0},      {0xC6, 0},      {0xC7, 0},          {0xC8, 0},      {0xC9, 0},                  // ナニヌネノ
    {0xCA, 0},      {0xCA, voiced}, {0xCA, semiVoiced},                                             // ハバパ
    {0xCB, 0},      {0xCB, voiced}, {0xCB, semiVoiced},                                             // ヒビピ
    {0xCC, 0},      {0xCC, voiced}, {0xCC, semiVoiced},                                             // フブプ
    {0xCD, 0},      {0xCD, voiced}, {0xCD, semiVoiced},                                             // ヘベペ
    {0xCE, 0},      {0xCE, voiced}, {0xCE, semiVoiced},                                             // ホボポ
    {0xCF, 0},      {0xD0, 0},      {0xD1, 0},          {0xD2, 0},      {0xD3, 0},                  // マミムメモ
    {0xAC, 0},      {0xD4, 0},      {0xAD, 0},          {0xD5, 0},      {0xAE, 0}, {0xD6, 0},  // ャヤュユョヨ
    {0xD7, 0},      {0xD8, 0},      {0xD9, 0},          {0xDA, 0},      {0xDB, 0},             // ラリルレロ
    {0xDC, 0},      {0xDC, 0},      {0xB2, 0},          {0xB4, 0},      {0xA6, 0}, {0xDD, 0},  // ヮワヰヱヲン
    {0xB3, voiced}, {0xB6, 0},      {0xB9, 0},                                                 // ヴヵヶ
    {0xDC, voiced}, {0xB2, voiced}, {0xB4, voiced},     {0xA6, voiced},                        // ヷヸヹヺ
};
// Guards the range test in machineCodesOf, which relies on 90 entries. It checks the count, not
// the order.
static_assert(std::size(fullWidthKatakana) == 0x30FA - 0x30A1 + 1);

// Row 1 of JIS X 0208 (Shift-JIS 8140-819E): the symbols with a counterpart
// in the machine's set, by cell.
struct Symbol {
    uint8_t cell;
    char32_t c;
};
// Each character listed has a code in machineCodesOf; cells left out end up as U+FFFD.
constexpr Symbol jisRow1[] = {
    {1, 0x3000},  {2, 0x3001},  {3, 0x3002},  {4, 0xFF0C},  {5, 0xFF0E},  {6, 0x30FB},  {7, 0xFF1A},  {8, 0xFF1B},
    {9, 0xFF1F},  {10, 0xFF01}, {11, 0x309B}, {12, 0x309C}, {14, 0xFF40}, {16, 0xFF3E}, {17, 0xFFE3}, {18, 0xFF3F},
    {28, 0x30FC}, {31, 0xFF0F}, {32, 0xFF3C}, {35, 0xFF5C}, {42, 0xFF08}, {43, 0xFF09}, {46, 0xFF3B}, {47, 0xFF3D},
    {48, 0xFF5B}, {49, 0xFF5D}, {54, 0x300C}, {55, 0x300D}, {60, 0xFF0B}, {61, 0xFF0D}, {65, 0xFF1D}, {67, 0xFF1C},
    {68, 0xFF1E}, {79, 0xFFE5}, {80, 0xFF04}, {83, 0xFF05}, {84, 0xFF03}, {85, 0xFF06}, {86, 0xFF0A}, {87, 0xFF20},
};

// The character of a JIS X 0208 row and cell, for the rows with a
// counterpart in the machine's set (symbols, alphanumerics, hiragana,
// katakana); U+FFFD for the others.
char32_t jisCharacter(int row, int cell) {
    if (row == 1) {
        for (const Symbol& s : jisRow1)
            if (s.cell == cell) return s.c;
    }
    // Cell 33 becomes U+FF21, the full-width A.
    if (row == 3 && cell >= 16 && cell <= 90) return 0xFEE0 + 0x20 + static_cast<char32_t>(cell);
    if (row == 4 && cell <= 83) return 0x3040 + static_cast<char32_t>(cell);
    if (row == 5 && cell <= 86) return 0x30A0 + static_cast<char32_t>(cell);
    // U+FFFD has no machine code, so machineTextFromHost counts it as skipped.
    return 0xFFFD;
}

}  // namespace

// Decodes the character at pos, which must lie inside the text, and returns its length in bytes,
// or 0 if it is malformed. On 0 the value left in c means nothing. E3 81 82 runs through 3 and
// 0xC1 to U+3042.
std::size_t utf8At(std::string_view s, std::size_t pos, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t b = byte(pos);
    std::size_t length;
    char32_t min;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, min = 0x10000;
    } else {
        // Continuation bytes and F8 to FF cannot start a character.
        return 0;
    }
    if (pos + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Refuses values written longer than needed (C0 80 would give 0), those past U+10FFFF, and
    // surrogates. This strictness helps tell Shift-JIS from UTF-8.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

namespace {

// Empty text and plain ASCII pass, so they never reach the Shift-JIS reading.
bool isUtf8(std::string_view s) {
    char32_t c;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t length = utf8At(s, pos, c);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

// The gap between the two ranges holds the single-byte katakana, A1 to DF.
bool shiftJisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Trail bytes overlap ASCII and the lead bytes, so text must be read in pairs from its start.
bool shiftJisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The text read as Shift-JIS; nothing when it is not.
std::optional<std::u32string> shiftJis(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            out += b;  // JIS X 0201 Roman: 5C and 7E are the machine's own codes there too
        } else if (b >= 0xA1 && b <= 0xDF) {
            out += 0xFF61 + static_cast<char32_t>(b - 0xA1);
        } else if (shiftJisLead(b) && i + 1 < s.size() && shiftJisTrail(static_cast<uint8_t>(s[i + 1]))) {
            const uint8_t t = static_cast<uint8_t>(s[++i]);
            // Each lead byte covers two rows. 82 60 gives row (0x82 - 0x81) x 2 + 1 = 3 and cell
            // 0x60 - 0x3F = 33. The second lead range continues where the first stops: 9F ends
            // with row 62, E0 starts row 63.
            int row = (b <= 0x9F ? b - 0x81 : b - 0xC1) * 2 + 1;
            int cell;
            // Trail bytes from 9F on belong to the second row: 82 A0 is row 4, cell 2, which is あ.
            if (t >= 0x9F) {
                ++row;
                cell = t - 0x9E;
            } else {
                // 7F is no trail byte, so the cells close up over it: 7E is cell 63 and 80 is cell
                // 64.
                cell = t - (t <= 0x7E ? 0x3F : 0x40);
            }
            out += jisCharacter(row, cell);
        } else {
            // One impossible byte, or a lead byte at the very end, rejects the whole text. A
            // well-formed pair without a counterpart does not; it becomes U+FFFD.
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

// UTF-8 is tried first because its rules are far harder to meet by chance than those of Shift-JIS.
std::u32string hostTextCharacters(std::string_view bytes, std::size_t& undecodable) {
    undecodable = 0;
    if (!isUtf8(bytes)) {
        if (std::optional<std::u32string> text = shiftJis(bytes)) return *text;
    }
    std::u32string out;
    out.reserve(bytes.size());
    char32_t c;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = utf8At(bytes, pos, c);
        if (length == 0) {
            ++undecodable;
            // Moving on by a single byte lets decoding resume at the next good character. A lone
            // E3 81 at the end counts as two.
            ++pos;
            continue;
        }
        out += c;
        pos += length;
    }
    return out;
}

// Text that fits neither encoding comes back as it was, so the result need not be valid UTF-8.
std::string utf8FromHost(std::string_view bytes) {
    if (isUtf8(bytes)) return std::string(bytes);
    const std::optional<std::u32string> text = shiftJis(bytes);
    if (!text) return std::string(bytes);
    std::string out;
    for (char32_t c : *text) out += utf8Of(c);
    return out;
}

// Gives one code, two for a kana with a voicing mark, or an empty string when the machine has
// none.
std::string machineCodesOf(char32_t c) {
    const auto one = [](unsigned code) { return std::string(1, static_cast<char>(code)); };
    if (c >= 0x20 && c < 0x7F) return one(c);
    if (c == 0xA5 || c == 0xFFE5) return one(0x5C);    // ¥
    if (c == 0x203E || c == 0xFFE3) return one(0x7E);  // ‾
    if (c == 0xA0 || c == 0x3000) return one(0x20);
    if (c >= 0xFF01 && c <= 0xFF5E) return one(c - 0xFEE0);         // full-width ASCII
    if (c >= 0xFF61 && c <= 0xFF9F) return one(c - 0xFF61 + 0xA1);  // half-width katakana
    // Must come before the katakana test, which finishes the work: ぱ, U+3071, becomes パ, U+30D1,
    // and then CA DF.
    if (c >= 0x3041 && c <= 0x3096) c += 0x60;                      // hiragana as katakana
    if (c >= 0x30A1 && c <= 0x30FA) {
        const Kana k = fullWidthKatakana[c - 0x30A1];
        std::string codes = one(k.code);
        if (k.mark) codes += static_cast<char>(k.mark);
        return codes;
    }
    switch (c) {
        case 0x3002:
            return one(0xA1);  // 。
        case 0x300C:
            return one(0xA2);  // 「
        case 0x300D:
            return one(0xA3);  // 」
        case 0x3001:
            return one(0xA4);  // 、
        case 0x30FB:
            return one(0xA5);  // ・
        case 0x30FC:
            return one(0xB0);  // ー
        case 0x309B:
        // The combining mark is treated like the free-standing one, so か followed by U+3099 gives
        // the same codes as が.
        case 0x3099:
            return one(voiced);
        case 0x309C:
        case 0x309A:
            return one(semiVoiced);
        default:
            return {};
    }
}

MachineText machineTextFromHost(std::string_view bytes) {
    MachineText text;
    // This call sets `skipped` to the undecodable bytes; the loop below adds the characters
    // without a code.
    const std::u32string characters = hostTextCharacters(bytes, text.skipped);
    text.codes.reserve(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        // A CR without an LF behind it is a line end too. Line ends and tabs are handled ahead of
        // machineCodesOf, which has no codes for control characters.
        if (c == '\r') {
            if (i + 1 < characters.size() && characters[i + 1] == '\n') continue;  // CR LF is one line end
            text.codes += '\n';
        } else if (c == '\n') {
            text.codes += '\n';
        } else if (c == '\t') {
            text.codes += ' ';
        } else if (c == 0xFEFF) {
            // Dropped wherever it stands, and not counted as skipped.
            continue;  // byte order mark
        } else if (const std::string codes = machineCodesOf(c); !codes.empty()) {
            text.codes += codes;
        } else {
            ++text.skipped;
        }
    }
    return text;
}

// The reverse of utf8At, without its checks, so c must be a valid character. U+00A5 becomes C2 A5.
std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string utf8OfMachineCode(unsigned char code) {
    // 5C and 7E lie inside the ASCII range tested below, so they must be picked out first.
    if (code == 0x5C) return utf8Of(0xA5);
    if (code == 0x7E) return utf8Of(0x203E);
    if (code >= 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    // Each code is converted alone: B6 DE comes out as two half-width characters, not as ガ. Codes
    // outside these ranges, line ends included, give an empty string.
    if (code >= 0xA1 && code <= 0xDF) return utf8Of(0xFF61 + (code - 0xA1));
    return {};
}

}  // namespace vexo
