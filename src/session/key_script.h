// Key scripts: what --keys and --keys-file type on the emulated keyboard.
//
// Characters are typed as a user types them on the machine's keyboard
// (machine/key_chars.h): SHIFT held for the shifted symbols and for lower
// case, KANA switched on before kana and off after them (and again after
// each line end, which ends the mode). A script is UTF-8 (full-width ASCII,
// hiragana and full-width katakana typed as the machine's characters, "¥" as
// 5C) or Shift-JIS.
// Braces name a key or give an instruction:
//   {ENTER} {BREAK} {SHIFT} {GRPH} {KANA} {SFTLOCK} {F1}..{F10} {UP} {DOWN}
//   {LEFT} {RIGHT} {HOME} {CLR} {DEL} {INS} {SPACE} {TAB}; {X} the key of the
//   character X as it is, whatever the mode;
//   MOD+KEY: SHIFT held with the key ({SHIFT+F1}); GRPH or KANA switch that
//   mode on for the key and off after it ({GRPH+A}, {KANA+SHIFT+3});
//   {ALT+F1} {ALT+F2} {ALT+F3} {ALT+F5} {ALT+F11} {ALT+F12}: the window's
//   Alt commands (pause, information screen, sound mode, IPL SW.,
//   colour/green, RESET);
//   {HOLD KEY 1.5}   hold the key (or MOD+KEY) 1.5 emulated seconds;
//   {WAIT 1.5}       wait 1.5 emulated seconds;
//   {WAITTEXT Ready} wait until the text shows anywhere on the 25 text rows;
//   {TAPE PATH}      put a tape file or recording into the deck (no reset;
//                    the deck stays stopped until the program starts it);
//   {BLANKTAPE}      put a new blank tape, which may be written on, into the deck;
//   {DISK N PATH}    put a disk image into drive N (1-4) without a reset;
//   {EJECT N}        take the disk out of drive N.
// "\n" and a line end are Enter; "\\", "\{" and "\}" type "\", "{" and "}".
// Parsing is pure: no machine is touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/key_step.h"

namespace vexo {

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
