#include "video/font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

// Loads a font file into fontGlyphs; the reason when it cannot be used: it
// is missing, not a regular file (a folder in its place), or it holds no
// glyph bytes (an empty file), any of which would leave the screen blank.
std::string loadFontFile(MachineContext& m, const std::string& folder, const char* name, int limit, int glyphRows) {
    const std::string path = folder + name;
    if (const std::string problem = fileTypeProblem(path); !problem.empty()) return problem;
    const auto bytes = readFileBytes(path, static_cast<std::size_t>(limit));
    if (!bytes) return "cannot read " + path;
    if (bytes->size() <= static_cast<std::size_t>(fontDataOffset)) return path + " holds no glyphs";
    decodeFont(*bytes, glyphRows, m.fontGlyphs);
    return {};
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

int loadFont400(MachineContext& m, const std::string& folder) {
    const std::string problem = loadFontFile(m, folder, font400FileName, font400ReadLimit, 16);
    // A missing 400-line font is the usual case; one that is there but cannot be used is logged.
    if (!problem.empty() && fileTypeOf(folder + font400FileName) != FileType::missing) {
        m.host().debugLog("Font: " + problem + "; the 200-line font is used\n");
    }
    return problem.empty() ? 1 : 0;
}

int loadFont200(MachineContext& m, const std::string& folder) {
    const std::string problem = loadFontFile(m, folder, font200FileName, font200ReadLimit, 8);
    if (problem.empty()) return 1;
    std::memset(m.fontGlyphs, 0, sizeof(m.fontGlyphs));
    m.host().debugLog("Font: " + problem + "\n");
    // A file that is there but unusable is named; a missing one keeps the plain message.
    const bool present = fileTypeOf(folder + font200FileName) != FileType::missing;
    reportDeviceEvent(m, {DeviceEventKind::fontNotLoaded, "Vexo-Trun",
                          present ? "FontFile Open Error: " + problem : "FontFile Open Error"});
    return 0;
}

void loadFonts(MachineContext& m, const std::string& folder) {
    if (loadFont400(m, folder) == 1) {
        m.font400 = 1;
    } else {
        m.font400 = 0;
        loadFont200(m, folder);
    }
    selectGlyphPainters(m, m.font400);
}

}  // namespace vexo
