// Font files: decoded as a 400-line (16-row) and a 200-line (8-row) font.
#include <cstring>
#include <span>

#include "video/font.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    static uint8_t glyphs[256][16];
    decodeFont(bytes.first(std::min<size_t>(size, font400ReadLimit)), 16, glyphs);
    decodeFont(bytes, 16, glyphs);
    decodeFont(bytes, 8, glyphs);
    for (const auto& glyph : glyphs) {
        for (int row = 8; row < 16; ++row) {
            if (glyph[row] != 0) __builtin_trap();  // 8-row glyphs leave rows 8-15 empty
        }
    }
    return 0;
}
