#include "app/tape_tools.h"

#include <filesystem>
#include <system_error>

#include "base/file_io.h"
#include "formats/tape_recording.h"

namespace vexo {

namespace {

const char* blockState(const DecodedBlock& block) { return block.ok ? "ok" : "FAILED"; }

}  // namespace

int decodeTapeTool(const std::string& recording, const std::string& folder, std::FILE* out, std::FILE* err) {
    const std::string name = std::filesystem::path(recording).filename().string();
    std::error_code error;
    const auto size = std::filesystem::file_size(recording, error);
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
    int index = 0;
    for (const DecodedTapeFile& file : decoded->files) {
        ++index;
        const TapeHeader& h = file.header;
        std::string written = "not written";
        // Only files that passed both checksums are written: a damaged file would pass for a good one.
        if (file.ok()) {
            const std::string outName = decodedFileName(index, h);
            const std::string path = (std::filesystem::path(folder) / outName).string();
            if (replaceFileBytes(path, file.mztBytes()) == FileWriteResult::ok) {
                written = outName;
                ++good;
            } else {
                std::fprintf(err, "vexotrun: cannot write %s\n", path.c_str());
                written = "write failed";
            }
        }
        if (!file.headerBlock.ok) {
            std::fprintf(out, "%02d  header checksum failed at %.1f s in both copies  %s\n", index,
                         file.headerBlock.seconds, written.c_str());
            continue;
        }
        std::fprintf(out,
                     "%02d  \"%s\"  attribute %02X  size %u  load %04X  exec %04X  header %s (%s)  data %s (%s)  "
                     "at %.1f s  %s\n",
                     index, tapeFileName(h).c_str(), h.attribute, h.programSize, h.loadAddress, h.execAddress,
                     blockState(file.headerBlock), tapeCopyName(file.headerBlock.copy), blockState(file.dataBlock),
                     tapeCopyName(file.dataBlock.copy), file.startSeconds, written.c_str());
    }
    return good > 0 ? 0 : 1;
}

int encodeTapeTool(const std::string& mzt, const std::string& wav, std::FILE* err) {
    const auto bytes = readFileBytes(mzt, tapeHeaderSize + 0x10000);
    if (!bytes) {
        std::fprintf(err, "vexotrun: cannot open %s\n", mzt.c_str());
        return 1;
    }
    std::size_t unused = 0;
    const auto recording = encodeTapeRecording(*bytes, &unused);
    if (!recording) {
        std::fprintf(err, "vexotrun: %s: %s\n", mzt.c_str(), recording.error().message.c_str());
        return 1;
    }
    if (replaceFileBytes(wav, recording.value()) != FileWriteResult::ok) {
        std::fprintf(err, "vexotrun: cannot write %s\n", wav.c_str());
        return 1;
    }
    if (unused > 0) {
        std::fprintf(err, "vexotrun: %s: %zu bytes behind the last complete file are not in the recording\n",
                     mzt.c_str(), unused);
    }
    return 0;
}

}  // namespace vexo
