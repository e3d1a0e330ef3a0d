// Characters of the machine's set as key steps, the way a user types them on
// the machine: the key of each character (machine/key_chars.h), with SHIFT
// where it needs it, and KANA or GRPH pressed to switch the mode a character
// is typed in on before it and off again before a character of normal mode.
// The modes end at CR and BREAK (the machine ends them there), so kana after
// a line end switch KANA on again. SPACE types a space in every mode.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/key_chars.h"
#include "session/key_step.h"

namespace vexo {

class CharSteps {
public:
    // Appends the steps that type the code; false (nothing appended) when no key types it.
    bool type(uint8_t code, std::vector<KeyStep>& steps);
    // A line end: CR, which ends any mode.
    void lineEnd(std::vector<KeyStep>& steps);
    // Keys pressed as they are (a script's {KANA}, {BREAK}): the mode they leave.
    void pressed(const std::vector<MzKey>& keys);
    // Appends what switches a mode the characters switched on off again.
    void finish(std::vector<KeyStep>& steps);
    // Appends the mode keys that switch to the mode (through normal mode).
    void toMode(KeyMode mode, std::vector<KeyStep>& steps);
    KeyMode mode() const { return mode_; }

private:
    KeyMode mode_ = KeyMode::normal;
    bool modeOfCharacters_ = false;  // the characters switched the mode on, not the user
};

KeyStep keysStep(std::vector<MzKey> keys);

}  // namespace vexo
