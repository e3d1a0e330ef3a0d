// Host file access: whole-file reads with a size limit and the safe
// replacement of a user's file, the one way every part of the program
// writes files.
//
// A replacement writes a temporary file ("<name>.<8 hex digits>.tmp") in the
// target's folder and renames it over the target only when every byte was
// written, so a failure at any point (no right to create files there, a full
// disk, a kill) leaves the old file as it was and no temporary file behind
// (a killed writer's is removed by the next replacement). The
// temporary file is flushed to the disk (the host's sync hook) before the
// rename, so a crash leaves either the old or the new contents; temporary
// files a crashed writer left beside the target are removed by the next
// replacement once they are a minute old. A symbolic link stays a link: the
// file it points to is the one replaced. An existing file keeps its
// permissions, and its owner and group where the host can set them.
//
// As careful tools do, some targets are not replaced: a path that is no
// regular file (a device such as /dev/null, a named pipe) is opened and
// written as it is; /dev/stdout and /dev/stderr are written as the standard
// streams, in order with the program's other output; a regular file the user
// may not write (no write permission at all, or one the system refuses) is
// refused. A file with more than one hard link is replaced as any other: the
// name written gets the new file, its other names keep the old contents (an
// in-place write could leave every name torn).
//
// The files a run reads (noted by noteInputFile) are never replaced: an
// output naming one of them, by any name or link, is refused.
//
// Only regular files are read: a folder, a named pipe or a device is never
// opened (opening a pipe would block until a writer comes). A file over the
// size its reader takes is refused, not cut (readLimitedFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexo {

// What a path names, links followed.
enum class FileType {
    regular,
    missing,
    folder,
    other,  // a named pipe, a device, a socket
};
FileType fileTypeOf(const std::string& path);
// The message for a path that is not a regular file: "NAME is a folder",
// "NAME is not a regular file" or "File not found: NAME"; empty for a regular file.
std::string fileTypeProblem(const std::string& path);
// As fileTypeProblem, and "Permission denied: NAME" for a file (or a folder
// on its way) the user may not read; empty for a readable regular file.
std::string fileReadProblem(const std::string& path);
// Opens a regular file for reading ("rb"); nullptr for anything else.
std::FILE* openRegularFile(const std::string& path);

// At most `limit` bytes from the file's current position.
std::vector<uint8_t> readBytes(std::FILE* file, std::size_t limit);
// The first `limit` bytes of a file, or nothing when it cannot be opened for
// reading (anything but a regular file counts as unopenable).
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path, std::size_t limit);

// A whole file of at most `limit` bytes. Nothing when it cannot be read or is
// larger; `problem` then names the file and the reason ("NAME is larger than
// 1 MB, the most WHAT takes").
struct LimitedRead {
    std::optional<std::vector<uint8_t>> bytes;
    std::string problem;
    bool tooLarge = false;  // the file is there but over the limit
};
LimitedRead readLimitedFile(const std::string& path, std::size_t limit, const std::string& what);
// "16 MB", "64 KB" or "300 bytes": a size limit as messages name it.
std::string sizeText(std::size_t bytes);

// ---- the files this run reads ----
// Notes a file the run reads (the start file, a tape, a script...), by its
// device and inode, so that no output replaces it whatever name it is given.
// A path that names no file is remembered by its absolute name.
void noteInputFile(const std::string& path, const std::string& role);
// The role under which the file at `path` was noted ("the start file"), or
// empty when it is no input of the run.
std::string inputRoleOf(const std::string& path);
// Forgets the noted inputs (a test's next case).
void forgetInputFiles();

enum class FileWriteResult {
    ok,
    openError,         // the temporary file (or the file itself) could not be created
    writeError,        // writing, flushing or the final rename failed
    permissionDenied,  // the existing file may not be written
    isInput,           // the path names a file this run reads
};

// "Permission denied" for permissionDenied, else a short reason.
const char* fileWriteProblem(FileWriteResult result);
// The reason of the last failed write on this thread: the system's text
// ("No space left on device", "Too many levels of symbolic links") where
// there is one, else fileWriteProblem's; for isInput, the input's role.
std::string lastWriteProblem(const std::string& path, FileWriteResult result);

// The standard stream a path names (/dev/stdout, /dev/fd/2...), or nullptr.
std::FILE* standardStreamFor(const std::string& path);

// True when an existing regular file may not be written: it has no write
// permission at all, or the system refuses to open it for writing.
bool isReadOnlyFile(const std::string& path);

// Whether an output may name an input of the run: only a disk image's
// write-back replaces the file it came from.
enum class InputOverwrite { refused, allowed };

// Replaces the file at path with bytes, through a temporary file and a rename.
FileWriteResult replaceFileBytes(const std::string& path, std::span<const uint8_t> bytes,
                                 InputOverwrite inputs = InputOverwrite::refused);

// A temporary file name beside target (links followed), for writers that
// stream into a file and put it in place at the end; earlier writers'
// leftovers beside it are removed.
std::string temporaryPathFor(const std::string& target);
// Why `path` cannot be written by a streaming writer before it starts: an
// input of the run, a folder, a link loop, a read-only file; empty if it can.
std::string outputProblem(const std::string& path);
// Puts a finished temporary file in place of target, keeping the old file's
// permissions, owner and group; the temporary file is gone either way.
FileWriteResult putInPlace(const std::string& temporary, const std::string& target);

// Flushes an open file's data to the disk (fsync on POSIX); false when that
// failed. The host installs it at start; without one, only the C library's
// buffers are flushed. Tests install a recorder.
using FileSyncHook = bool (*)(std::FILE* file);
void setFileSyncHook(FileSyncHook hook);

// Gives `temporary` the owner and group of `original` where the host allows
// it (chown on POSIX); installed by the host at start.
using FileOwnerHook = void (*)(const std::string& original, const std::string& temporary);
void setFileOwnerHook(FileOwnerHook hook);

// Opens a path that is no regular file (a device, a named pipe) for writing
// as a stream. A pipe no reader has opened yet is waited for, asking the
// give-up hook between short waits; nullptr (with the reason for
// lastWriteProblem) when it cannot be opened or the hook gave up.
std::FILE* openOutputStream(const std::string& path);
// Asked while an output waits for a pipe's reader: true ends the wait (a stop
// signal, the wall limit). Without one the wait lasts until a reader comes.
using OutputWaitHook = bool (*)();
void setOutputWaitHook(OutputWaitHook hook);

// Fault injection for tests: replacements fail with writeError once this many
// bytes went into the temporary file (negative = no fault, the default).
void setFileWriteFaultAfter(long long bytes);

}  // namespace vexo
