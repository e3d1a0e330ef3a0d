#include "hosts/posix/wav_stream_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/byte_order.h"
#include "base/file_io.h"

namespace vexo {

namespace {

void putLittle(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    out.resize(out.size() + static_cast<std::size_t>(bytes));
    writeLe(out.data() + out.size() - bytes, v, bytes);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> wavHeader(uint32_t dataSize, int rate) {
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    putLittle(out, 36 + dataSize + (dataSize & 1), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittle(out, 16, 4);                           // format block size
    putLittle(out, 1, 2);                            // PCM
    putLittle(out, 1, 2);                            // mono
    putLittle(out, static_cast<uint32_t>(rate), 4);  // samples per second
    putLittle(out, static_cast<uint32_t>(rate), 4);  // bytes per second
    putLittle(out, 1, 2);                            // block alignment
    putLittle(out, 8, 2);                            // bits per sample
    putTag(out, "data");
    putLittle(out, dataSize, 4);
    return out;
}

std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples, int rate) {
    std::vector<uint8_t> out = wavHeader(static_cast<uint32_t>(samples.size()), rate);
    out.insert(out.end(), samples.begin(), samples.end());
    if (samples.size() & 1) out.push_back(0);  // chunks are padded to even length
    return out;
}

WavStreamWriter::WavStreamWriter(std::string path, int sampleRate, uint64_t dataLimit)
    : target(std::move(path)), rate(sampleRate), limit(dataLimit) {}

WavStreamWriter::~WavStreamWriter() { finish(); }

void WavStreamWriter::fail(const char* what, int error) {
    if (!failed) std::fprintf(stderr, "vexotrun: cannot %s %s: %s\n", what, target.c_str(), std::strerror(error));
    failed = true;
}

void WavStreamWriter::fail(const char* reason) {
    if (!failed) std::fprintf(stderr, "vexotrun: cannot write %s: %s\n", target.c_str(), reason);
    failed = true;
}

bool WavStreamWriter::open() {
    if (const std::string problem = outputProblem(target); !problem.empty()) {
        fail(problem.c_str());
        return false;
    }
    // /dev/stdout and its kin are the process's own streams, whatever file a
    // shell put behind them (a log opened for appending): written as streams,
    // never reopened, truncated or renamed over.
    if (std::FILE* stream = standardStreamFor(target)) {
        file = stream;
        ownsFile = false;
    } else {
        // A new file is written where it is named (a run killed on the way
        // leaves it playable), an existing one through a temporary file that
        // replaces it at the end; a device or a pipe takes the bytes as they come.
        switch (target.starts_with("/dev/") ? FileType::other : fileTypeOf(target)) {
            case FileType::folder:
            case FileType::other:
                recordPath = target;
                break;
            case FileType::missing:
                recordPath = target;
                seekable = true;
                break;
            case FileType::regular:
                recordPath = temporaryPathFor(target);
                seekable = true;
                break;
        }
        file = seekable ? std::fopen(recordPath.c_str(), "wb") : openOutputStream(recordPath);
        if (file == nullptr) {
            fail(seekable ? std::strerror(errno) : lastWriteProblem(recordPath, FileWriteResult::openError).c_str());
            return false;
        }
    }
    const std::vector<uint8_t> header = wavHeader(0, rate);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) fail("write", errno);
    return !failed;
}

void WavStreamWriter::writeHeader() {
    if (!seekable || failed) return;
    const long end = std::ftell(file);
    const std::vector<uint8_t> header = wavHeader(static_cast<uint32_t>(dataBytes), rate);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fseek(file, end, SEEK_SET) != 0 ||
        std::fflush(file) != 0)
        fail("write", errno);
}

void WavStreamWriter::append(const uint8_t* data, std::size_t length) {
    if (file == nullptr || failed || finished || limitReached || length == 0) return;
    uint64_t take = length;
    if (dataBytes + take > limit) {
        take = limit - dataBytes;
        limitReached = true;
        std::fprintf(stderr, "vexotrun: %s reached the 4 GB a WAV file can hold; recording stopped\n", target.c_str());
    }
    if (take > 0 && std::fwrite(data, 1, take, file) != take) {
        fail("write", errno);
        return;
    }
    const uint64_t before = dataBytes;
    dataBytes += take;
    if (dataBytes / static_cast<uint64_t>(rate) != before / static_cast<uint64_t>(rate)) writeHeader();
}

void WavStreamWriter::cutTo(uint64_t bytes) {
    if (file == nullptr || failed || !seekable || bytes >= dataBytes) return;
    // The file is shortened when it is finished.
    if (std::fseek(file, static_cast<long>(wavHeader(0, rate).size() + bytes), SEEK_SET) != 0) fail("write", errno);
    dataBytes = bytes;
}

bool WavStreamWriter::finish() {
    if (finished || file == nullptr) return !failed;
    finished = true;
    if (!failed) {
        if (dataBytes & 1) std::fputc(0, file);  // chunks are padded to even length
        const std::vector<uint8_t> header = wavHeader(static_cast<uint32_t>(dataBytes), rate);
        if (seekable &&
            (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file) != header.size()))
            fail("write", errno);
        if (std::fflush(file) != 0) fail("write", errno);
    }
    if (ownsFile && std::fclose(file) != 0) fail("write", errno);
    file = nullptr;
    if (!seekable) return !failed;
    std::error_code error;
    if (!failed) {
        // Sound cut back at the end leaves no bytes behind the data.
        std::filesystem::resize_file(recordPath, wavHeader(0, rate).size() + dataBytes + (dataBytes & 1), error);
        if (error) fail("write", error.value());
    }
    if (failed) {
        // The old file stays; a new one that could not be written whole is no recording.
        std::filesystem::remove(recordPath, error);
    } else if (recordPath != target && putInPlace(recordPath, target) != FileWriteResult::ok) {
        fail("write", errno);
    }
    return !failed;
}

}  // namespace vexo
