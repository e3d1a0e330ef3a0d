// Text between the host and the machine's character set (JIS X 0201: ASCII
// with "¥" at 5C and "‾" at 7E, half-width katakana at A1-DF).
//
// Text from the host may be UTF-8 or Shift-JIS: bytes that are not UTF-8 but
// are Shift-JIS are read as Shift-JIS. Full-width ASCII becomes ASCII,
// hiragana and full-width katakana become half-width katakana (a voiced or
// semi-voiced kana as the machine writes it: the kana, then ﾞ or ﾟ), "¥" is
// 5C. Characters the set lacks are counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexo {

// The Unicode characters of host text; bytes that are neither UTF-8 nor
// Shift-JIS count one each in `undecodable` and are left out.
std::u32string hostTextCharacters(std::string_view bytes, std::size_t& undecodable);

// One UTF-8 character at pos (overlong forms, surrogates and values beyond
// U+10FFFF are not UTF-8): its length, 0 when the bytes there are not UTF-8.
std::size_t utf8At(std::string_view text, std::size_t pos, char32_t& c);

// Host text as UTF-8: as it is when it is UTF-8 (or neither), converted when
// it is Shift-JIS.
std::string utf8FromHost(std::string_view bytes);

// The machine's codes of one character: one code, two for a voiced kana, ""
// when the machine's set lacks it.
std::string machineCodesOf(char32_t c);

struct MachineText {
    std::string codes;        // machine codes; "\n" ends a line
    std::size_t skipped = 0;  // characters with no code (and undecodable bytes)
};

// Host text as machine codes: CR LF, CR and LF end lines, a tab is a space,
// a byte order mark is ignored.
MachineText machineTextFromHost(std::string_view bytes);

// One character as UTF-8.
std::string utf8Of(char32_t c);

// A code of the machine as UTF-8 ("¥" for 5C, "‾" for 7E, half-width
// katakana for A1-DF); "" for control codes and graphics, which have no
// character in Unicode.
std::string utf8OfMachineCode(unsigned char code);

}  // namespace vexo
