// Screenshots of the headless runner as PNG files, through libpng: 8-bit
// indexed images with a 256-entry palette.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vexo {

// The PNG file of a width x height image of palette indexes; palette entries
// are 0x00RRGGBB. Empty when libpng fails or the pixels are too few.
std::vector<uint8_t> encodeIndexedPng(int width, int height, std::span<const uint8_t> pixels,
                                      std::span<const uint32_t, 256> palette);

}  // namespace vexo
