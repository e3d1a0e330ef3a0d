#include "video/font.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

// Reads up to limit bytes of a file; nothing when it cannot be opened.
std::optional<std::vector<uint8_t>> readFileHead(const std::string& path, int limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(limit));
    in.read(reinterpret_cast<char*>(bytes.data()), limit);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

int loadFontFile(const std::string& folder, const char* name, int limit, int glyphRows) {
    auto bytes = readFileHead(folder + name, limit);
    if (!bytes) return 0;
    decodeFont(*bytes, glyphRows, machine().fontGlyphs);
    return 1;
}

}  // namespace

void decodeFont(std::span<const uint8_t> file, int glyphRows, uint8_t (&glyphs)[256][16]) {
    std::memset(glyphs, 0, sizeof(glyphs));
    if (glyphRows != 8 && glyphRows != 16) return;
    const size_t used = static_cast<size_t>(16 * glyphRows * 16);
    const size_t available = file.size() > fontDataOffset ? file.size() - fontDataOffset : 0;
    const size_t count = std::min(used, available);
    for (size_t i = 0; i < count; ++i) {
        const int scanLine = static_cast<int>(i / 16);  // from the bottom of the picture
        const int column = static_cast<int>(i % 16);
        const int code = 16 * column + (15 - scanLine / glyphRows);
        const int row = glyphRows - 1 - scanLine % glyphRows;
        glyphs[code][row] = static_cast<uint8_t>(~file[fontDataOffset + i]);
    }
}

int loadFont400(const std::string& folder) { return loadFontFile(folder, font400FileName, font400ReadLimit, 16); }

int loadFont200(const std::string& folder) {
    if (loadFontFile(folder, font200FileName, font200ReadLimit, 8)) return 1;
    std::memset(machine().fontGlyphs, 0, sizeof(machine().fontGlyphs));
    platform().messageBox("Vexo-Trun", "FontFile Open Error", MessageIcon::none, MessageButtons::ok);
    return 0;
}

void loadFonts(const std::string& folder) {
    MachineContext& m = machine();
    if (loadFont400(folder) == 1) {
        m.font400 = 1;
    } else {
        m.font400 = 0;
        loadFont200(folder);
    }
    selectGlyphPainters(m.font400);
}

}  // namespace vexo
