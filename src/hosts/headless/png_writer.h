// A small PNG encoder for screenshots: 8-bit indexed images with a
// 256-entry palette, stored (uncompressed) deflate blocks, CRC-32 and Adler-32.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexo {

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t adler32(std::span<const uint8_t> bytes);

// The zlib stream of data in stored blocks of at most 65535 bytes.
std::vector<uint8_t> zlibStored(std::span<const uint8_t> data);

// The PNG file of a width x height image of palette indexes; palette entries are 0x00RRGGBB.
std::vector<uint8_t> encodeIndexedPng(int width, int height, std::span<const uint8_t> pixels,
                                      std::span<const uint32_t, 256> palette);

}  // namespace vexo
