// Text to type on the emulated keyboard, as Edit > Paste Text and File >
// Type Text File... type it: every character as it is (SHIFT for the shifted
// symbols), line ends as RETURN. Characters the keyboard has no key for (tabs
// become a space) are left out and counted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/key_script.h"

namespace vexo {

struct TextKeys {
    std::vector<KeyStep> steps;
    std::size_t skipped = 0;  // characters no key types
};

TextKeys keysForText(const std::string& text);

}  // namespace vexo
