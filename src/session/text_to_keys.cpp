/*
 * Converts host text to machine codes, then has one CharSteps object append the key steps for each
 * code in order.
 */
#include "session/text_to_keys.h"

#include "formats/host_text.h"
#include "session/char_steps.h"

namespace vexo {

TextKeys keysForText(const std::string& text) {
    const MachineText machineText = machineTextFromHost(text);
    TextKeys result;
    // The total starts with the characters lost in conversion; codes that type() refuses are added
    // below.
    result.skipped = machineText.skipped;
    result.steps.reserve(machineText.codes.size() + machineText.codes.size() / 8);
    CharSteps chars;
    for (char code : machineText.codes) {
        if (code == '\n')
            chars.lineEnd(result.steps);
        else if (!chars.type(static_cast<uint8_t>(code), result.steps))
            ++result.skipped;
    }
    chars.finish(result.steps);
    return result;
}

}  // namespace vexo
