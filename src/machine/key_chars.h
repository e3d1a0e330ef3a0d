// The keys that type each character of the machine's character set, as the
// machine's BASIC (MZ-1Z001) reads them: the printable ASCII codes 20-7E and
// the half-width katakana A1-DF of JIS X 0201, each with its key, whether
// SHIFT is held, and the mode (KANA or GRPH, switched on by pressing the key
// once) the key types it in. Lower case is SHIFT + letter; "?" is the plain
// key right of "/", "_" SHIFT + 0; "､ ･ ｰ" are only typed in GRPH mode.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/mz_keys.h"

namespace vexo {

enum class KeyMode : uint8_t { normal, kana, grph, sftLock };

struct CharKey {
    MzKey key = MzKey::space;
    bool shift = false;
    KeyMode mode = KeyMode::normal;
};

// The key of a character code; nothing for codes no key types as text
// (control codes, 7F, the graphics 80-A0 and E0-FF).
std::optional<CharKey> keyOfCode(uint8_t code);

// The key that switches a mode on and off (GRPH, KANA, SFT LOCK); normal has
// none and gives SPACE.
MzKey modeKey(KeyMode mode);

}  // namespace vexo
