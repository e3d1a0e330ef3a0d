// Walks the fields of one stored image, in file order, either writing them
// into a byte span or reading them back from one. Each image has a single
// visit routine that both saving and loading run, so the two directions
// share one field list and cannot drift apart.
//
// Fields are little-endian. A field that would pass the span's end is neither
// written nor read, and the visitor stops being ok(); so does at() with a
// place behind the current one.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/byte_order.h"

namespace vexo {

class SnapshotVisitor {
public:
    // Writes the fields into `image`; bytes no field covers keep their value.
    static SnapshotVisitor saving(std::span<uint8_t> image) { return {image.data(), nullptr, image.size()}; }
    // Reads the fields back from `image`.
    static SnapshotVisitor loading(std::span<const uint8_t> image) { return {nullptr, image.data(), image.size()}; }

    bool isSaving() const { return out_ != nullptr; }
    bool isLoading() const { return out_ == nullptr; }
    std::size_t position() const { return position_; }
    bool ok() const { return ok_; }

    // Fields both ways: saving writes the value, loading stores the image's.
    void u8(uint8_t& value) { field(value); }
    void u8(std::atomic<uint8_t>& value) { field(value); }
    void u16(uint16_t& value) { field(value); }
    void u16(std::atomic<uint16_t>& value) { field(value); }
    void u32(uint32_t& value) { field(value); }
    void u32(std::atomic<uint32_t>& value) { field(value); }
    void u64(uint64_t& value) { field(value); }
    void u64(std::atomic<uint64_t>& value) { field(value); }
    void i32(int32_t& value) { field(value); }
    void i32(std::atomic<int32_t>& value) { field(value); }
    void i64(int64_t& value) { field(value); }
    void bytes(uint8_t* data, std::size_t size) {
        std::size_t start = 0;
        if (!take(size, start)) return;
        if (isSaving())
            std::memcpy(out_ + start, data, size);
        else
            std::memcpy(data, in_ + start, size);
    }
    // A text of at most size - 1 characters in a field of `size` bytes.
    // Saving writes the buffer's first size - 1 bytes and a 0; loading takes
    // the text up to its first 0 and terminates it (the rest of the buffer
    // stays as it is).
    void text(char* data, std::size_t size) {
        std::size_t start = 0;
        if (size == 0 || !take(size, start)) return;
        if (isSaving()) {
            std::memcpy(out_ + start, data, size - 1);
            out_[start + size - 1] = 0;
            return;
        }
        const uint8_t* in = in_ + start;
        const std::size_t n = static_cast<std::size_t>(std::find(in, in + size - 1, 0) - in);
        std::memcpy(data, in, n);
        data[n] = 0;
    }

    // Fields the image keeps but loading leaves alone (host values, pacing,
    // settings the running program owns): saving writes the value, loading
    // passes over its bytes.
    void writeOnlyU8(uint8_t value) { writeOnly(value); }
    void writeOnlyU16(uint16_t value) { writeOnly(value); }
    void writeOnlyU32(uint32_t value) { writeOnly(value); }
    void writeOnlyU64(uint64_t value) { writeOnly(value); }
    void writeOnlyI32(int32_t value) { writeOnly(value); }
    void writeOnlyI64(int64_t value) { writeOnly(value); }
    void writeOnlyBytes(const void* data, std::size_t size) {
        std::size_t start = 0;
        if (take(size, start) && isSaving()) std::memcpy(out_ + start, data, size);
    }

    // Bytes with no field: saving writes `size` zeros, loading reads nothing.
    void skip(std::size_t size) {
        std::size_t start = 0;
        if (take(size, start) && isSaving()) std::memset(out_ + start, 0, size);
    }
    // Moves to the field at `offset`, skipping the bytes up to it.
    SnapshotVisitor& at(std::size_t offset) {
        if (offset < position_)
            ok_ = false;
        else
            skip(offset - position_);
        return *this;
    }

private:
    SnapshotVisitor(uint8_t* out, const uint8_t* in, std::size_t size) : out_(out), in_(in), size_(size) {}

    // Claims the next `size` bytes; false (and no longer ok) past the end.
    bool take(std::size_t size, std::size_t& start) {
        if (!ok_ || size > size_ - position_) {
            ok_ = false;
            return false;
        }
        start = position_;
        position_ += size;
        return true;
    }

    template <class T>
    void field(T& value) {
        std::size_t start = 0;
        if (!take(sizeof(T), start)) return;
        if (isSaving())
            writeLe(out_ + start, static_cast<uint64_t>(value), sizeof(T));
        else
            value = static_cast<T>(readLe(in_ + start, sizeof(T)));
    }
    template <class T>
    void field(std::atomic<T>& value) {
        T plain = isSaving() ? value.load() : T{};
        field(plain);
        if (isLoading() && ok_) value.store(plain);
    }
    template <class T>
    void writeOnly(T value) {
        std::size_t start = 0;
        if (take(sizeof(T), start) && isSaving()) writeLe(out_ + start, static_cast<uint64_t>(value), sizeof(T));
    }

    uint8_t* out_;
    const uint8_t* in_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace vexo
