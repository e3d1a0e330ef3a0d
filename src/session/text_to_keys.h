// Text to type on the emulated keyboard, as Edit > Paste Text and File >
// Type Text File... type it: the host's text (UTF-8 or Shift-JIS) as the
// machine's characters (formats/host_text.h), each typed as a user types it
// on the machine (session/char_steps.h), line ends as CR. Characters the
// machine's set has no key for are left out and counted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/key_step.h"

namespace vexo {

struct TextKeys {
    std::vector<KeyStep> steps;
    std::size_t skipped = 0;  // characters no key types
};

TextKeys keysForText(const std::string& text);

}  // namespace vexo
