/*
 * Two command-line conversions between cassette recordings and .mzt files, which return 0 or 1 as
 * exit status and write their messages to the streams passed in. Decoding reads the recording
 * whole, turns it into a list of files and handles each on its own, so one that cannot be written
 * does not stop the rest. Encoding goes the other way: it reads a .mzt whole, cuts it at the first
 * header of zeros and writes a single recording. Both put their results on disk through
 * replaceFileBytes, and the reason for a failure must be fetched with lastWriteProblem before the
 * next write resets it.
 */
#include "app/tape_tools.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "base/file_io.h"
#include "formats/tape_contents.h"
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"

namespace vexo {

namespace {

// The largest .mzt encoded: as large a tape file as the deck takes.
constexpr std::size_t mztToolLimit = std::size_t{16} << 20;

// The bytes of a .mzt's files up to the first header of zeros: padding that
// would otherwise be recorded as hundreds of empty files.
std::size_t lengthBeforeZeroHeader(std::span<const uint8_t> bytes) {
    std::size_t position = 0;
    // A tail shorter than a header is not examined. A programSize reaching past the end also ends
    // the loop, and the full size is returned.
    while (position + tapeHeaderSize <= bytes.size()) {
        const auto header = bytes.subspan(position, tapeHeaderSize);
        if (std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; })) return position;
        const auto parsed = parseTapeHeader(header);
        // An unreadable header gives no size to step over, so all bytes are kept and the encoder
        // judges them.
        if (!parsed) break;
        position += tapeHeaderSize + parsed->programSize;
    }
    return bytes.size();
}

}  // namespace

int decodeTapeTool(const std::string& recording, const std::string& folder, bool force, std::FILE* out,
                   std::FILE* err) {
    const std::string name = std::filesystem::path(recording).filename().string();
    std::error_code error;
    const auto size = std::filesystem::file_size(recording, error);
    // readFileBytes stops silently at its limit, so an oversized recording has to be caught here.
    // If the size cannot be had, the read below reports the problem.
    if (!error && size > recordingMaxFileSize) {
        std::fprintf(err, "vexotrun: %s: recording too large (over 1 GB)\n", name.c_str());
        return 1;
    }
    const auto bytes = readFileBytes(recording, recordingMaxFileSize);
    if (!bytes) {
        std::fprintf(err, "vexotrun: cannot open %s\n", recording.c_str());
        return 1;
    }
    const auto decoded = decodeTapeRecording(*bytes);
    if (!decoded) {
        std::fprintf(err, "vexotrun: %s: %s\n", name.c_str(), decoded.error().message.c_str());
        return 1;
    }
    if (decoded->files.empty()) {
        std::fprintf(err, "vexotrun: no MZ tape signal found in %s\n", name.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder, error);
    int good = 0;
    int refused = 0;
    int index = 0;
    for (const DecodedTapeFile& file : decoded->files) {
        // Damaged files are counted too: with the second of three damaged, the others are still
        // numbered 1 and 3.
        ++index;
        const TapeHeader& h = file.header;
        std::string written = "not written";
        // Only files that passed both checksums are written: a damaged file would pass for a good one.
        if (file.ok()) {
            const std::string outName = decodedFileName(index, h);
            const std::string path = (std::filesystem::path(folder) / outName).string();
            // The link itself is looked at, not its target, so even a dangling link counts as
            // present.
            const auto present = std::filesystem::symlink_status(path, error);
            const bool isLink = std::filesystem::is_symlink(present);
            if (std::filesystem::exists(present) && !force) {
                std::fprintf(err, "vexotrun: %s exists; not overwritten (--force overwrites it)\n", path.c_str());
                written = "not written: exists";
                ++refused;
            } else if (isLink && !std::filesystem::remove(path, error)) {
                // A link could lead out of the folder: the file takes its place, never its target's.
                std::fprintf(err, "vexotrun: cannot replace the link %s\n", path.c_str());
                written = "write failed";
                ++refused;
            } else if (const FileWriteResult r = replaceFileBytes(path, file.mztBytes()); r == FileWriteResult::ok) {
                written = outName;
                ++good;
            } else {
                std::fprintf(err, "vexotrun: cannot write %s: %s\n", path.c_str(), lastWriteProblem(path, r).c_str());
                written = "write failed";
                ++refused;
            }
        }
        std::fprintf(out, "%s  %s\n", describeDecodedFile(index, file).c_str(), written.c_str());
    }
    // Damaged files do not count as refused: two written and one damaged gives 0, while two
    // written and one already existing gives 1.
    return good > 0 && refused == 0 ? 0 : 1;
}

int encodeTapeTool(const std::string& mzt, const std::string& wav, std::FILE* err) {
    // The whole file, every file on it: one over the limit is refused, never cut.
    const LimitedRead read = readLimitedFile(mzt, mztToolLimit, "--encode-tape");
    if (!read.bytes) {
        std::fprintf(err, "vexotrun: %s\n", read.problem.c_str());
        return 1;
    }
    const std::vector<uint8_t>& bytes = *read.bytes;
    const std::size_t length = lengthBeforeZeroHeader(bytes);
    if (length < bytes.size()) {
        std::fprintf(err, "vexotrun: %s: a header of zeros at byte %zu ends the files; %zu bytes were left out\n",
                     mzt.c_str(), length, bytes.size() - length);
        // Nothing precedes the zeros, so it stops before the output is touched; otherwise the
        // message is only a warning.
        if (length == 0) return 1;
    }
    std::size_t unused = 0;
    // The encoder sees only the bytes before the zeros, so unused never includes the padding
    // reported above.
    const auto recording = encodeTapeRecording(std::span<const uint8_t>(bytes).first(length), &unused);
    if (!recording) {
        std::fprintf(err, "vexotrun: %s: %s\n", mzt.c_str(), recording.error().message.c_str());
        return 1;
    }
    if (const FileWriteResult written = replaceFileBytes(wav, recording.value()); written != FileWriteResult::ok) {
        std::fprintf(err, "vexotrun: cannot write %s: %s\n", wav.c_str(), lastWriteProblem(wav, written).c_str());
        return 1;
    }
    if (unused > 0) {
        std::fprintf(err, "vexotrun: %s: %zu bytes behind the last complete file are not in the recording\n",
                     mzt.c_str(), unused);
    }
    return 0;
}

}  // namespace vexo
