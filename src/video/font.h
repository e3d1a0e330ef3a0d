// Character fonts: the glyphs of all 256 codes come from one of two 1-bit
// bitmap files beside the program, a 400-line font (16-row glyphs) or a
// 200-line font (8-row glyphs). The start-up loads them once with loadFonts.
//
// File layout: pixel data from offset 62, 128 pixels (16 bytes) per scan
// line, bottom line first; a grid of 16 x 16 cells of 8 x H pixels; code c in
// grid column c / 16 and grid row c % 16 (codes run down the columns); a 0
// bit is a dot. Headers and contents are not validated; bytes missing from a
// short file leave their glyph rows blank.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vexo {

struct MachineContext;

constexpr const char* font400FileName = "2000font400.bmp";
constexpr const char* font200FileName = "2000font.bmp";
constexpr int fontDataOffset = 62;
constexpr int font400ReadLimit = 5120;  // bytes read from a 400-line file at most
constexpr int font200ReadLimit = 4096;

// Decodes a whole font file's bytes into glyphs (glyphRows 16 or 8). Every
// glyph row the file does not reach, and rows 8-15 of 8-row glyphs, are 0.
void decodeFont(std::span<const uint8_t> file, int glyphRows, uint8_t (&glyphs)[256][16]);

// Loads "2000font400.bmp" from folder (empty: the current folder) into
// fontGlyphs; 1 when it was loaded, 0 when it is missing or cannot be used
// (not a regular file, or no glyph bytes: the debug log says which).
int loadFont400(MachineContext& m, const std::string& folder = {});
// Loads "2000font.bmp"; when it is missing, shows "FontFile Open Error";
// when it is there but cannot be used (a folder in its place, an empty file)
// the message names the reason. Either way every glyph is empty. Returns 1
// when it was loaded.
int loadFont200(MachineContext& m, const std::string& folder = {});
// Start-up order: the 400-line font, else the 200-line font; sets font400 and
// selects the matching glyph painters.
void loadFonts(MachineContext& m, const std::string& folder = {});

}  // namespace vexo
