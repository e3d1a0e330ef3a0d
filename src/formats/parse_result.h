// Result of a media parser: either the parsed record or an error.
//
// Parsers take the bytes of a file (std::span<const uint8_t>) and return a
// ParseResult<T>; the thin layer that opened the file turns an error into the
// user's message. An error never means the input was read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "base/byte_order.h"  // the field readers parsers use

namespace vexo {

// What went wrong, and where in the input (byte offset).
struct MediaError {
    std::string message;
    std::size_t offset = 0;
};

template <typename T>
class ParseResult {
public:
    ParseResult(T value) : state_(std::move(value)) {}           // NOLINT: implicit by design
    ParseResult(MediaError error) : state_(std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // The record; only valid when ok().
    const T& value() const { return std::get<T>(state_); }
    T& value() { return std::get<T>(state_); }
    const T* operator->() const { return &value(); }
    const T& operator*() const { return value(); }

    // The error; only valid when !ok().
    const MediaError& error() const { return std::get<MediaError>(state_); }

private:
    std::variant<T, MediaError> state_;
};

}  // namespace vexo
