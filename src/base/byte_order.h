// Little-endian field access for the snapshot's byte images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo::snapshot_bytes {

inline void put(uint8_t* out, size_t offset, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint64_t get(const uint8_t* in, size_t offset, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(in[offset + i]) << (8 * i);
    return v;
}

inline uint32_t get32(const uint8_t* in, size_t offset) { return static_cast<uint32_t>(get(in, offset, 4)); }
inline uint16_t get16(const uint8_t* in, size_t offset) { return static_cast<uint16_t>(get(in, offset, 2)); }

}  // namespace vexo::snapshot_bytes
