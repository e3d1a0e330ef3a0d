// Key scripts (--keys, --keys-file) and typed text (Paste Text, Type Text
// File): any bytes parse to steps or a positioned error, and text becomes
// only codes the machine's keyboard types.
#include <string>

#include "formats/host_text.h"
#include "machine/key_chars.h"
#include "session/key_script.h"
#include "session/text_to_keys.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const KeyScript script = parseKeyScript(bytes);
    if (script.error && (!script.steps.empty() || script.error->line < 1 || script.error->column < 1)) __builtin_trap();
    for (const KeyStep& step : script.steps) {
        if (step.drive < 0 || step.drive > 3 || step.seconds < 0) __builtin_trap();
    }
    const MachineText text = machineTextFromHost(bytes);
    for (char c : text.codes) {
        const auto code = static_cast<uint8_t>(c);
        if (code != '\n' && code != 0x20 && !keyOfCode(code)) __builtin_trap();
    }
    const TextKeys keys = keysForText(bytes);
    if (keys.skipped != text.skipped) __builtin_trap();
    return 0;
}
