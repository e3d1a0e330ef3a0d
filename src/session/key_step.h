// One step of typing on the emulated keyboard: keys pressed together, a
// wait, or a change of media, as key scripts and typed text give them.
#pragma once

#include <string>
#include <vector>

#include "host/key_event.h"
#include "machine/mz_keys.h"

namespace vexo {

struct KeyStep {
    // waitTapeIdle: until the deck has played and then stood still for `seconds`.
    // disk: the image at `text` into drive `drive` (0-3); eject: drive `drive` emptied.
    enum class Kind { keys, wait, waitText, tape, blankTape, waitTapeIdle, disk, eject } kind = Kind::keys;
    // Kind::keys: the machine's keys pressed together (modifiers first) and released together.
    std::vector<MzKey> keys;
    // Kind::keys without keys: the PC key given with Alt, a command of the window.
    PcKey altKey = PcKey::none;
    // Kind::wait, waitTapeIdle; for waitText a time limit (0: none); for keys
    // how long they are held (0: the typer's own hold).
    double seconds = 0;
    std::string text;  // Kind::waitText: the text; Kind::tape and disk: the path
    int drive = 0;     // Kind::disk, eject
    bool operator==(const KeyStep&) const = default;
};

}  // namespace vexo
