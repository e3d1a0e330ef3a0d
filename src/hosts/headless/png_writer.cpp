/*
 * Encodes a palette image into a byte vector in memory. libpng hands its output to a callback that
 * appends to the vector, and its errors jump back into the encoder, which frees the libpng
 * structures and returns an empty result.
 */
#include "hosts/headless/png_writer.h"

#include <png.h>

#include <array>
#include <csetjmp>

namespace vexo {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

// libpng reports errors by a long jump back into encodeIndexedPng; its own
// message goes nowhere, the caller sees an empty result.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<uint8_t> encodeIndexedPng(int width, int height, std::span<const uint8_t> pixels,
                                      std::span<const uint32_t, 256> palette) {
    std::vector<uint8_t> out;
    // The size check keeps the row loop below from reading past the end of pixels.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) return out;
    png_infop info = png_create_info_struct(png);
    std::array<png_color, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        // The casts keep the low byte: 0x00123456 gives red 0x12, green 0x34 and blue 0x56.
        colours[i].red = static_cast<png_byte>(palette[i] >> 16);
        colours[i].green = static_cast<png_byte>(palette[i] >> 8);
        colours[i].blue = static_cast<png_byte>(palette[i]);
    }
    // An error in a later libpng call lands here. The vector and colour table are made before this
    // point, so the jump skips no destructor in this function; partly written output is discarded.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace vexo
