// Font files: the input stands as both font files in the program folder and
// is loaded as each (16-row glyphs from the first 5120 bytes, 8-row glyphs
// from the first 4096); the 8-row decoding of the whole input must leave the
// lower half of every glyph empty.
#include <cstring>
#include <span>

#include "fuzz_machine.h"
#include "machine/machine_context.h"
#include "video/font.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineContext& m = fuzz::fuzzMachine();  // the loaders decode into the machine's glyph table
    const std::span<const uint8_t> bytes(data, size);
    static uint8_t glyphs[256][16];
    decodeFont(bytes, 8, glyphs);
    for (const auto& glyph : glyphs) {
        for (int row = 8; row < 16; ++row) {
            if (glyph[row] != 0) __builtin_trap();  // 8-row glyphs leave rows 8-15 empty
        }
    }
    fuzz::writeScratchFile(font400FileName, bytes);
    fuzz::writeScratchFile(font200FileName, bytes);
    const std::string& folder = fuzz::fuzzPlatform().folder;
    // Both files exist; they are used when they hold glyph bytes past the headers.
    const int usable = size > static_cast<size_t>(fontDataOffset) ? 1 : 0;
    if (loadFont400(m, folder) != usable || loadFont200(m, folder) != usable) __builtin_trap();
    return 0;
}
