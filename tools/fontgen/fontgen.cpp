// fontgen: writes the two font files of Vexo-Trun from the glyph drawings in
// glyphs.txt plus geometric block, line and cursor glyphs.
//
//   fontgen <glyphs.txt> <output folder>
//
// Output: "2000font.bmp" (8-row glyphs, 128 x 128) and "2000font400.bmp"
// (16-row glyphs, 128 x 256), 1-bit bitmaps with the pixel data at offset 62,
// a grid of 16 x 16 cells where code c sits in grid column c / 16 and grid row
// c % 16, bottom scan line first, a 0 bit being a dot. The 16-row glyphs are
// the 8-row drawings with every row doubled; block and line glyphs are drawn
// at each height.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Font = std::vector<std::vector<uint8_t>>;  // [code][row], bit 7 leftmost

bool readDrawings(const std::string& path, Font& font8) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "fontgen: cannot open " << path << "\n";
        return false;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, label;
        fields >> code >> label;
        int c = std::stoi(code, nullptr, 16);
        for (int r = 0; r < 8; ++r) {
            std::string dots;
            if (!(fields >> dots) || dots.size() != 5 || c < 0 || c > 255) {
                std::cerr << path << ":" << lineNumber << ": expected a code and eight rows of five dots\n";
                return false;
            }
            uint8_t row = 0;
            for (int j = 0; j < 5; ++j)
                if (dots[j] == 'X') row |= static_cast<uint8_t>(0x80 >> (1 + j));
            font8[c][r] = row;
        }
    }
    return true;
}

// Quadrant blocks 80-8F (bit 0 upper left, 1 upper right, 2 lower left,
// 3 lower right; 80, no quadrant, a small middle square), box lines 90-9A, a half-tone E0 and a full block E1; the
// cursors BASIC writes, 1F (normal mode, a full block) and 1E (in a mode, a
// frame); lower blocks E2-E8 (1/8 to 7/8 of the cell), left blocks E9-EF
// (1/8 to 7/8) and the corner triangles F0-F3 (lower right, lower left,
// upper left, upper right).
void drawGeometric(Font& font, int height) {
    const int half = height / 2;
    for (int r = 0; r < height; ++r) {
        font[0x1F][r] = 0xFF;
        font[0x1E][r] = (r < height / 8 || r >= height - height / 8) ? 0xFF : 0x81;
        for (int k = 1; k <= 7; ++k) {
            font[0xE1 + k][r] = r >= height - k * height / 8 ? 0xFF : 0x00;
            font[0xE8 + k][r] = static_cast<uint8_t>(0xFF << (8 - k));
        }
        // Row r of 8 x 8 triangles, scaled to the height.
        const int y = r * 8 / height;
        const auto fromLeft = [](int n) { return static_cast<uint8_t>(n >= 8 ? 0xFF : ~(0xFF >> n)); };
        font[0xF0][r] = static_cast<uint8_t>(0xFF >> (7 - y));  // lower right
        font[0xF1][r] = fromLeft(y + 1);                        // lower left
        font[0xF2][r] = fromLeft(8 - y);                        // upper left
        font[0xF3][r] = static_cast<uint8_t>(0xFF >> y);        // upper right
    }
    for (int q = 0; q < 16; ++q)
        for (int r = 0; r < height; ++r) {
            bool upper = r < half;
            uint8_t row = 0;
            if (q & (upper ? 1 : 4)) row |= 0xF0;
            if (q & (upper ? 2 : 8)) row |= 0x0F;
            font[0x80 + q][r] = row;
        }
    // 80 has no quadrant: GRPH + H types it, so it shows a small square in the middle.
    for (int r = height / 4 + height / 8; r < height - height / 4 - height / 8; ++r) font[0x80][r] = 0x18;
    enum { up = 1, down = 2, left = 4, right = 8 };
    const int lines[11] = {left | right,
                           up | down,
                           down | right,
                           down | left,
                           up | right,
                           up | left,
                           up | down | right,
                           up | down | left,
                           left | right | down,
                           left | right | up,
                           up | down | left | right};
    const int middle = half - 1;
    for (int i = 0; i < 11; ++i) {
        int s = lines[i];
        for (int r = 0; r < height; ++r) {
            uint8_t row = 0;
            if (r == middle) {
                if (s & left) row |= 0xF0;
                if (s & right) row |= 0x1F;
            }
            if (((s & up) && r <= middle) || ((s & down) && r >= middle)) row |= 0x10;
            font[0x90 + i][r] = row;
        }
    }
    for (int r = 0; r < height; ++r) {
        font[0xE0][r] = (r & 1) ? 0x55 : 0xAA;
        font[0xE1][r] = 0xFF;
    }
}

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<uint8_t> bitmapFile(const Font& font, int height) {
    const int lines = 16 * height;
    const uint32_t imageBytes = static_cast<uint32_t>(16 * lines);
    std::vector<uint8_t> out;
    // File header.
    out.push_back('B');
    out.push_back('M');
    put32(out, 62 + imageBytes);
    put32(out, 0);
    put32(out, 62);
    // Information header: 128 x lines, bottom-up, 1 bit per pixel, 2 colours.
    put32(out, 40);
    put32(out, 128);
    put32(out, static_cast<uint32_t>(lines));
    put16(out, 1);
    put16(out, 1);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 2);
    put32(out, 2);
    // Colour 0 (dots) black, colour 1 (paper) white.
    put32(out, 0x00000000);
    put32(out, 0x00FFFFFF);
    for (int s = 0; s < lines; ++s) {
        const int y = lines - 1 - s;  // picture line from the top
        for (int column = 0; column < 16; ++column) {
            const int code = 16 * column + y / height;
            out.push_back(static_cast<uint8_t>(~font[code][y % height]));
        }
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "fontgen: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fontgen <glyphs.txt> <output folder>\n";
        return 2;
    }
    Font font8(256, std::vector<uint8_t>(8, 0));
    if (!readDrawings(argv[1], font8)) return 1;
    Font font16(256, std::vector<uint8_t>(16, 0));
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 16; ++r) font16[c][r] = font8[c][r / 2];
    drawGeometric(font8, 8);
    drawGeometric(font16, 16);
    const std::string folder = std::string(argv[2]) + "/";
    if (!writeFile(folder + "2000font.bmp", bitmapFile(font8, 8))) return 1;
    if (!writeFile(folder + "2000font400.bmp", bitmapFile(font16, 16))) return 1;
    return 0;
}
