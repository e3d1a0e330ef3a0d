/*
 * Turns character codes into key steps appended to the caller's list, while mode_ follows the
 * keyboard mode those steps leave behind. Calls must come in the order the keys are sent, with
 * finish last, or mode_ no longer matches the machine.
 */
#include "session/char_steps.h"

#include <utility>

namespace vexo {

KeyStep keysStep(std::vector<MzKey> keys) {
    KeyStep s;
    s.keys = std::move(keys);
    return s;
}

void CharSteps::toMode(KeyMode mode, std::vector<KeyStep>& steps) {
    // Returning here also leaves modeOfCharacters_ alone, so a mode the user switched on stays the
    // user's when characters are typed in it.
    if (mode == mode_) return;
    // Through normal mode: a mode key toggles its own mode, so the way back
    // is the same key again.
    if (mode_ != KeyMode::normal) steps.push_back(keysStep({modeKey(mode_)}));
    if (mode != KeyMode::normal) steps.push_back(keysStep({modeKey(mode)}));
    mode_ = mode;
    modeOfCharacters_ = mode != KeyMode::normal;
}

bool CharSteps::type(uint8_t code, std::vector<KeyStep>& steps) {
    if (code == 0x20) {
        steps.push_back(keysStep({MzKey::space}));
        return true;
    }
    const std::optional<CharKey> key = keyOfCode(code);
    if (!key) return false;
    toMode(key->mode, steps);
    if (key->shift)
        steps.push_back(keysStep({MzKey::shift, key->key}));
    else
        steps.push_back(keysStep({key->key}));
    return true;
}

void CharSteps::lineEnd(std::vector<KeyStep>& steps) {
    steps.push_back(keysStep({MzKey::cr}));
    mode_ = KeyMode::normal;
    modeOfCharacters_ = false;
}

void CharSteps::pressed(const std::vector<MzKey>& keys) {
    if (keys.empty()) return;
    // Only the last key of a combination can change the mode; those before it are ignored.
    const MzKey key = keys.back();
    KeyMode toggled = KeyMode::normal;
    if (key == MzKey::cr || key == MzKey::breakKey) {
        mode_ = KeyMode::normal;
    } else if (key == MzKey::kana || key == MzKey::grph || key == MzKey::sftLock) {
        toggled = key == MzKey::kana ? KeyMode::kana : key == MzKey::grph ? KeyMode::grph : KeyMode::sftLock;
        mode_ = mode_ == toggled ? KeyMode::normal : toggled;
    } else {
        return;
    }
    // The mode now comes from the user's own keys, so finish will not switch it off.
    modeOfCharacters_ = false;
}

void CharSteps::finish(std::vector<KeyStep>& steps) {
    if (modeOfCharacters_) toMode(KeyMode::normal, steps);
}

}  // namespace vexo
