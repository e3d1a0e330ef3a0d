// Host file access: whole-file reads with a size limit and the safe
// replacement of a user's file, the one way every part of the program
// writes files.
//
// A replacement writes a temporary file ("<name>.<8 hex digits>.tmp") in the
// target's folder and renames it over the target only when every byte was
// written, so a failure at any point (no right to create files there, a full
// disk) leaves the old file as it was and no temporary file behind. A
// symbolic link stays a link: the file it points to is the one replaced. An
// existing file keeps its permissions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexo {

// At most `limit` bytes from the file's current position.
std::vector<uint8_t> readBytes(std::FILE* file, std::size_t limit);
// The first `limit` bytes of a file, or nothing when it cannot be opened for
// reading (a folder counts as unopenable).
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path, std::size_t limit);

enum class FileWriteResult {
    ok,
    openError,   // the temporary file could not be created
    writeError,  // writing, flushing or the final rename failed
};

// Replaces the file at path with bytes, through a temporary file and a rename.
FileWriteResult replaceFileBytes(const std::string& path, std::span<const uint8_t> bytes);

// Fault injection for tests: replacements fail with writeError once this many
// bytes went into the temporary file (negative = no fault, the default).
void setFileWriteFaultAfter(long long bytes);

}  // namespace vexo
