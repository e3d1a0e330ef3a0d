// Whole-file reads and the safe replacement of files.
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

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

// The system's reason of the last failed write on this thread (0: none known).
thread_local int writeErrno = 0;
// A reason the system has no number for, or nullptr.
thread_local const char* writeReason = nullptr;

std::atomic<OutputWaitHook> waitHook{nullptr};
constexpr auto readerPoll = std::chrono::milliseconds(20);

bool failWith(int error) {
    writeErrno = error;
    return false;
}

// A file as the system knows it, whatever its name: device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

FileIdentity identityOf(const std::string& path) {
    FileIdentity id;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.known = true;
    }
    return id;
}

std::string absoluteName(const std::string& path) {
    std::error_code error;
    return fs::weakly_canonical(fs::absolute(path, error), error).lexically_normal().string();
}

struct InputFile {
    FileIdentity id;
    std::string absolute;
    std::string role;
};

std::mutex inputMutex;
std::vector<InputFile> inputFiles;  // under inputMutex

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
        if (!good) writeErrno = ENOSPC;
        if (length > 0 && std::fwrite(bytes.data() + written, 1, length, file) != length) good = failWith(errno);
        written += length;
    }
    if (std::fflush(file) != 0) good = failWith(errno);
    return good;
}

bool refusedForPermission(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens the path itself and writes into it: a device or a pipe takes the
// bytes as a shell redirect would give them, a hard-linked file keeps its links.
FileWriteResult writeInPlace(const std::string& path, std::span<const uint8_t> bytes, bool regular) {
    errno = 0;
    std::FILE* file = regular ? std::fopen(path.c_str(), "wb") : openOutputStream(path);
    if (!file) {
        if (regular) writeErrno = errno;
        return refusedForPermission(writeErrno) ? FileWriteResult::permissionDenied : FileWriteResult::openError;
    }
    bool good = writeAllBytes(file, bytes);
    if (const FileSyncHook sync = syncHook.load(); good && regular && sync && !sync(file)) good = failWith(errno);
    if (std::fclose(file) != 0) good = failWith(errno);
    return good ? FileWriteResult::ok : FileWriteResult::writeError;
}

}  // namespace

std::FILE* openOutputStream(const std::string& path) {
    for (;;) {
        // Not blocking in open(): a pipe without a reader answers ENXIO at once.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // writes wait for a slow reader
            std::FILE* file = ::fdopen(fd, "wb");
            if (!file) {
                writeErrno = errno;
                ::close(fd);
            }
            return file;
        }
        if (errno != ENXIO && errno != EINTR) {
            writeErrno = errno;
            return nullptr;
        }
        if (const OutputWaitHook giveUp = waitHook.load(); giveUp && giveUp()) {
            writeReason = "no reader opened the pipe before the run was stopped";
            return nullptr;
        }
        std::this_thread::sleep_for(readerPoll);
    }
}

void setOutputWaitHook(OutputWaitHook hook) { waitHook.store(hook); }

std::FILE* standardStreamFor(const std::string& path) {
    if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1") return stdout;
    if (path == "/dev/stderr" || path == "/dev/fd/2" || path == "/proc/self/fd/2") return stderr;
    return nullptr;
}

void noteInputFile(const std::string& path, const std::string& role) {
    if (path.empty()) return;
    InputFile input{identityOf(path), absoluteName(path), role};
    const std::lock_guard lock(inputMutex);
    inputFiles.push_back(std::move(input));
}

std::string inputRoleOf(const std::string& path) {
    if (path.empty()) return {};
    const FileIdentity id = identityOf(path);
    const std::string absolute = absoluteName(path);
    const std::lock_guard lock(inputMutex);
    for (const InputFile& input : inputFiles) {
        const bool sameFile = id.known && input.id.known && id.device == input.id.device && id.inode == input.id.inode;
        if (sameFile || input.absolute == absolute) return input.role;
    }
    return {};
}

void forgetInputFiles() {
    const std::lock_guard lock(inputMutex);
    inputFiles.clear();
}

std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kb = 1024, mb = kb * kb;
    if (bytes >= mb && bytes % mb == 0) return std::to_string(bytes / mb) + " MB";
    if (bytes >= kb && bytes % kb == 0) return std::to_string(bytes / kb) + " KB";
    return std::to_string(bytes) + " bytes";
}

LimitedRead readLimitedFile(const std::string& path, std::size_t limit, const std::string& what) {
    LimitedRead result;
    result.problem = fileReadProblem(path);
    if (!result.problem.empty()) return result;
    auto bytes = readFileBytes(path, limit + 1);
    if (!bytes) {
        result.problem = "Cannot open " + path;
    } else if (bytes->size() > limit) {
        result.problem = path + " is larger than " + sizeText(limit) + ", the most " + what + " takes";
        result.tooLarge = true;
    } else {
        result.bytes = std::move(bytes);
    }
    return result;
}

std::string lastWriteProblem(const std::string& path, FileWriteResult result) {
    if (result == FileWriteResult::isInput) return "it is an input of this run (" + inputRoleOf(path) + ")";
    if (writeReason) return writeReason;
    if (result == FileWriteResult::permissionDenied || writeErrno == 0) return fileWriteProblem(result);
    return std::strerror(writeErrno);
}

std::string outputProblem(const std::string& path) {
    if (const std::string role = inputRoleOf(path); !role.empty()) return "it is an input of this run (" + role + ")";
    if (standardStreamFor(path)) return {};
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() == fs::file_type::none) return error.message();
    if (fs::is_directory(status)) return std::strerror(EISDIR);
    if (isReadOnlyFile(path)) return fileWriteProblem(FileWriteResult::permissionDenied);
    return {};
}

const char* fileWriteProblem(FileWriteResult result) {
    switch (result) {
        case FileWriteResult::ok:
            return "written";
        case FileWriteResult::openError:
            return "the file could not be created";
        case FileWriteResult::writeError:
            return "the file could not be written whole";
        case FileWriteResult::isInput:
            return "it is an input of this run";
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

FileWriteResult replaceFileBytes(const std::string& path, std::span<const uint8_t> bytes, InputOverwrite inputs) {
    writeErrno = 0;
    writeReason = nullptr;
    if (inputs == InputOverwrite::refused && !inputRoleOf(path).empty()) return FileWriteResult::isInput;
    // /dev/stdout and its kin name an open file of this process, a regular
    // one too (a shell redirect): never renamed over, and the standard
    // streams are written as streams, in order with their other output.
    if (std::FILE* stream = standardStreamFor(path)) {
        return writeAllBytes(stream, bytes) ? FileWriteResult::ok : FileWriteResult::writeError;
    }
    std::error_code error;
    // The path as the system sees it, links (even /dev/stdout's) followed.
    const fs::file_status named = fs::status(path, error);
    const fs::file_type type = named.type();
    // A link loop, a folder on the way that may not be searched: the system's reason.
    if (error && type == fs::file_type::none) {
        writeErrno = error.value();
        return FileWriteResult::openError;
    }
    if (type == fs::file_type::directory) {
        writeErrno = EISDIR;
        return FileWriteResult::openError;
    }
    if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none) {
        return writeInPlace(path, bytes, false);
    }
    // Any other name under /dev is a device's or an open file's: written where it is.
    if (type == fs::file_type::regular && path.starts_with("/dev/")) return writeInPlace(path, bytes, true);
    const fs::path target = linkTarget(path);
    if (!target.has_filename()) return FileWriteResult::openError;
    const fs::file_status existing = fs::status(target, error);
    if (fs::is_regular_file(existing) && isReadOnlyFile(target.string())) return FileWriteResult::permissionDenied;
    removeLeftovers(target);
    const fs::path temporary = temporaryPath(target);
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (!file) {
        writeErrno = errno;
        return FileWriteResult::openError;
    }

    bool good = writeAllBytes(file, bytes);
    // The data reaches the disk before the rename makes it the file.
    if (const FileSyncHook sync = syncHook.load(); good && sync && !sync(file)) good = failWith(errno);
    if (std::fclose(file) != 0) good = failWith(errno);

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
        writeErrno = error.value();
    }
    fs::remove(temporary, error);
    return FileWriteResult::writeError;
}

std::string temporaryPathFor(const std::string& target) {
    const fs::path resolved = linkTarget(target);
    removeLeftovers(resolved);
    return temporaryPath(resolved).string();
}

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
