// Little-endian reads and writes of file and image fields: the one set the
// whole program uses. The pointer forms take the field's first byte; bounds
// are the caller's to check. The span forms read a field at an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexo {

// A field of `size` bytes (1 to 8).
constexpr uint64_t readLe(const uint8_t* in, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return v;
}

constexpr void writeLe(uint8_t* out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint16_t readLe16(const uint8_t* in) { return static_cast<uint16_t>(readLe(in, 2)); }
constexpr uint32_t readLe32(const uint8_t* in) { return static_cast<uint32_t>(readLe(in, 4)); }
constexpr void writeLe16(uint8_t* out, uint16_t value) { writeLe(out, value, 2); }
constexpr void writeLe32(uint8_t* out, uint32_t value) { writeLe(out, value, 4); }

inline uint16_t readLe16(std::span<const uint8_t> bytes, std::size_t offset) {
    return readLe16(bytes.subspan(offset, 2).data());
}
inline uint32_t readLe32(std::span<const uint8_t> bytes, std::size_t offset) {
    return readLe32(bytes.subspan(offset, 4).data());
}
inline void writeLe16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
    writeLe16(bytes.subspan(offset, 2).data(), value);
}
inline void writeLe32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
    writeLe32(bytes.subspan(offset, 4).data(), value);
}

}  // namespace vexo
