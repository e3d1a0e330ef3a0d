// Whole-file reads and the safe replacement of files.
#include "base/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace vexo {

namespace {

namespace fs = std::filesystem;

std::atomic<long long> faultAfterBytes{-1};
std::atomic<unsigned> temporaryCounter{0};
std::atomic<FileSyncHook> syncHook{nullptr};
std::atomic<FileOwnerHook> ownerHook{nullptr};

// A temporary file older than this is a crashed writer's leftover, not a
// write going on now (a replacement takes well under a second).
constexpr auto leftoverAge = std::chrono::minutes(1);
constexpr std::size_t temporarySuffixLength = 13;  // ".xxxxxxxx.tmp"

constexpr std::size_t writeChunk = 65536;
constexpr int maxLinkHops = 40;

// The file a path names once symbolic links are followed (the path itself
// when it is no link, or when a link cannot be read).
fs::path linkTarget(fs::path path) {
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) break;
        const fs::path next = fs::read_symlink(path, error);
        if (error) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// A name beside the target that no other writer (another thread or program
// writing the same file) picks at the same time.
fs::path temporaryPath(const fs::path& target) {
    static const unsigned processSeed = std::random_device{}();
    const unsigned n = processSeed ^ (temporaryCounter.fetch_add(1) * 0x9E3779B9u);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", n);
    fs::path temporary = target;
    temporary += suffix;
    return temporary;
}

// True for "<target name>.<8 hex digits>.tmp".
bool isTemporaryOf(const std::string& name, const std::string& targetName) {
    if (name.size() != targetName.size() + temporarySuffixLength || !name.starts_with(targetName)) return false;
    const std::string suffix = name.substr(targetName.size());
    if (suffix[0] != '.' || !suffix.ends_with(".tmp")) return false;
    return std::all_of(suffix.begin() + 1, suffix.begin() + 9,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of earlier replacements of target that never
// came to their rename (the program was killed or crashed in between).
void removeLeftovers(const fs::path& target) {
    std::error_code error;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string targetName = target.filename().string();
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& candidate = it->path();
        if (!isTemporaryOf(candidate.filename().string(), targetName)) continue;
        std::error_code entryError;
        if (!fs::is_regular_file(fs::symlink_status(candidate, entryError))) continue;
        const auto written = fs::last_write_time(candidate, entryError);
        if (!entryError && now - written > leftoverAge) fs::remove(candidate, entryError);
    }
}

// Writes bytes to an open file, honouring the injected fault; false on any error.
bool writeAllBytes(std::FILE* file, std::span<const uint8_t> bytes) {
    bool good = true;
    const long long fault = faultAfterBytes.load();
    std::size_t written = 0;
    while (good && written < bytes.size()) {
        std::size_t length = std::min(writeChunk, bytes.size() - written);
        if (fault >= 0 && written + length > static_cast<std::size_t>(fault)) {
            length = static_cast<std::size_t>(fault) > written ? static_cast<std::size_t>(fault) - written : 0;
            good = false;  // the injected fault: the disk is full from here on
        }
        if (length > 0 && std::fwrite(bytes.data() + written, 1, length, file) != length) good = false;
        written += length;
    }
    if (std::fflush(file) != 0) good = false;
    return good;
}

// The standard stream a path names, or nullptr.
std::FILE* standardStream(const std::string& path) {
    if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1") return stdout;
    if (path == "/dev/stderr" || path == "/dev/fd/2" || path == "/proc/self/fd/2") return stderr;
    return nullptr;
}

bool refusedForPermission(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens the path itself and writes into it: a device or a pipe takes the
// bytes as a shell redirect would give them, a hard-linked file keeps its links.
FileWriteResult writeInPlace(const std::string& path, std::span<const uint8_t> bytes, bool regular) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return refusedForPermission(errno) ? FileWriteResult::permissionDenied : FileWriteResult::openError;
    bool good = writeAllBytes(file, bytes);
    if (const FileSyncHook sync = syncHook.load(); good && regular && sync && !sync(file)) good = false;
    if (std::fclose(file) != 0) good = false;
    return good ? FileWriteResult::ok : FileWriteResult::writeError;
}

}  // namespace

const char* fileWriteProblem(FileWriteResult result) {
    switch (result) {
        case FileWriteResult::ok:
            return "written";
        case FileWriteResult::openError:
            return "the file could not be created";
        case FileWriteResult::writeError:
            return "the file could not be written whole";
        case FileWriteResult::permissionDenied:
            break;
    }
    return "Permission denied";
}

bool isReadOnlyFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::is_regular_file(status)) return false;
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & anyWrite) == fs::perms::none) return true;
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "r+b");  // opened without changing a byte
    if (file) {
        std::fclose(file);
        return false;
    }
    return refusedForPermission(errno);
}

FileType fileTypeOf(const std::string& path) {
    if (path.empty()) return FileType::missing;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
        case fs::file_type::regular:
            return FileType::regular;
        case fs::file_type::directory:
            return FileType::folder;
        case fs::file_type::not_found:
        case fs::file_type::none:  // cannot be looked at (no right to the folder)
            return FileType::missing;
        default:
            return FileType::other;
    }
}

std::string fileTypeProblem(const std::string& path) {
    switch (fileTypeOf(path)) {
        case FileType::regular:
            return {};
        case FileType::folder:
            return path + " is a folder";
        case FileType::other:
            return path + " is not a regular file";
        case FileType::missing:
            break;
    }
    return "File not found: " + path;
}

std::string fileReadProblem(const std::string& path) {
    std::error_code error;
    [[maybe_unused]] const fs::file_status status = fs::status(path, error);
    if (error == std::errc::permission_denied) return "Permission denied: " + path;
    std::string problem = fileTypeProblem(path);
    if (!problem.empty()) return problem;
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) {
        std::fclose(file);
        return {};
    }
    return refusedForPermission(errno) ? "Permission denied: " + path : "Cannot open " + path;
}

std::FILE* openRegularFile(const std::string& path) {
    if (fileTypeOf(path) != FileType::regular) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

std::vector<uint8_t> readBytes(std::FILE* file, std::size_t limit) {
    // Reads straight into the result, growing it by half again each time
    // (small files cost a small buffer).
    std::vector<uint8_t> bytes;
    while (bytes.size() < limit) {
        const std::size_t have = bytes.size();
        const std::size_t want = std::min(std::max<std::size_t>(4096, have / 2), limit - have);
        bytes.resize(have + want);
        const std::size_t got = std::fread(bytes.data() + have, 1, want, file);
        bytes.resize(have + got);
        if (got < want) break;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path, std::size_t limit) {
    std::FILE* file = openRegularFile(path);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes = readBytes(file, limit);
    std::fclose(file);
    return bytes;
}

FileWriteResult replaceFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    // /dev/stdout and its kin name an open file of this process, a regular
    // one too (a shell redirect): never renamed over, and the standard
    // streams are written as streams, in order with their other output.
    if (std::FILE* stream = standardStream(path)) {
        return writeAllBytes(stream, bytes) ? FileWriteResult::ok : FileWriteResult::writeError;
    }
    std::error_code error;
    // The path as the system sees it, links (even /dev/stdout's) followed.
    const fs::file_status named = fs::status(path, error);
    const fs::file_type type = named.type();
    if (type == fs::file_type::directory) return FileWriteResult::openError;
    if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none) {
        return writeInPlace(path, bytes, false);
    }
    // Any other name under /dev is a device's or an open file's: written where it is.
    if (type == fs::file_type::regular && path.starts_with("/dev/")) return writeInPlace(path, bytes, false);
    const fs::path target = linkTarget(path);
    if (!target.has_filename()) return FileWriteResult::openError;
    const fs::file_status existing = fs::status(target, error);
    if (fs::is_regular_file(existing)) {
        if (isReadOnlyFile(target.string())) return FileWriteResult::permissionDenied;
        if (fs::hard_link_count(target, error) > 1 && !error) return writeInPlace(target.string(), bytes, true);
    }
    removeLeftovers(target);
    const fs::path temporary = temporaryPath(target);
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (!file) return FileWriteResult::openError;

    bool good = writeAllBytes(file, bytes);
    // The data reaches the disk before the rename makes it the file.
    if (const FileSyncHook sync = syncHook.load(); good && sync && !sync(file)) good = false;
    if (std::fclose(file) != 0) good = false;

    if (good) {
        // The replacement keeps the old file's permissions, owner and group;
        // where the file system or the user's rights allow none, the new
        // file's defaults stand.
        if (fs::is_regular_file(existing)) {
            fs::permissions(temporary, existing.permissions(), error);
            if (const FileOwnerHook owner = ownerHook.load()) owner(target.string(), temporary.string());
        }
        fs::rename(temporary, target, error);
        if (!error) return FileWriteResult::ok;
    }
    fs::remove(temporary, error);
    return FileWriteResult::writeError;
}

std::string temporaryPathFor(const std::string& target) { return temporaryPath(linkTarget(target)).string(); }

FileWriteResult putInPlace(const std::string& temporary, const std::string& target) {
    const fs::path resolved = linkTarget(target);
    std::error_code error;
    const fs::file_status existing = fs::status(resolved, error);
    if (fs::is_regular_file(existing)) {
        fs::permissions(temporary, existing.permissions(), error);
        if (const FileOwnerHook owner = ownerHook.load()) owner(resolved.string(), temporary);
    }
    fs::rename(temporary, resolved, error);
    if (!error) return FileWriteResult::ok;
    fs::remove(temporary, error);
    return FileWriteResult::writeError;
}

void setFileSyncHook(FileSyncHook hook) { syncHook.store(hook); }

void setFileOwnerHook(FileOwnerHook hook) { ownerHook.store(hook); }

void setFileWriteFaultAfter(long long bytes) { faultAfterBytes.store(bytes); }

}  // namespace vexo
