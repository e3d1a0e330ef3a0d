// Key scripts: what --keys and --keys-file type on the emulated keyboard.
//
// Characters are typed as a user types them on the machine's keyboard, with
// SHIFT held for the shifted symbols ("!", "\"", "+", "*", "(", ")", "=", ...).
// Braces name a key or give an instruction:
//   {ENTER} {BREAK} {SHIFT} {CTRL} {F1}..{F10} {UP} {DOWN} {LEFT} {RIGHT}
//   {HOME} {DEL} {INS} {GRPH} {KANA} {SPACE} {TAB}, and MOD+KEY with MOD one of SHIFT,
//   CTRL, GRPH ({CTRL+C}, {SHIFT+F1});
//   {ALT+F1} {ALT+F2} {ALT+F3} {ALT+F5} {ALT+F11} {ALT+F12}: the window's
//   Alt commands (pause, information screen, sound mode, IPL SW.,
//   colour/green, RESET);
//   {WAIT 1.5}       wait 1.5 emulated seconds;
//   {WAITTEXT Ready} wait until the text shows anywhere on the 25 text rows;
//   {TAPE PATH}      put a tape file or recording into the deck (no reset;
//                    the deck stays stopped until the program starts it);
//   {BLANKTAPE}      put a new blank tape, which may be written on, into the deck.
// "\n" and a line end are Enter; "\\", "\{" and "\}" type "\", "{" and "}".
// Parsing is pure: no machine is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/key_event.h"
#include "machine/mz_keys.h"

namespace vexo {

struct KeyStep {
    // waitTapeIdle: until the deck has played and then stood still for `seconds`.
    enum class Kind { keys, wait, waitText, tape, blankTape, waitTapeIdle } kind = Kind::keys;
    // Kind::keys: the machine's keys pressed together (modifiers first) and released together.
    std::vector<MzKey> keys;
    // Kind::keys without keys: the PC key given with Alt, a command of the window.
    PcKey altKey = PcKey::none;
    double seconds = 0;  // Kind::wait, waitTapeIdle; for waitText a time limit (0: none)
    std::string text;    // Kind::waitText: the text; Kind::tape: the path
    bool operator==(const KeyStep&) const = default;
};

struct KeyScriptError {
    int line = 1;    // 1-based
    int column = 1;  // 1-based, within the line
    std::string message;
    // "line L, column C: message" ("column C: message" for a one-line script).
    std::string describe(bool multiLine) const;
};

struct KeyScript {
    std::vector<KeyStep> steps;
    std::optional<KeyScriptError> error;  // set when the script cannot be used; steps are then empty
};

KeyScript parseKeyScript(const std::string& text);

}  // namespace vexo
