#include "hosts/headless/headless_sound.h"

#include <algorithm>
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

HeadlessSoundOutput::HeadlessSoundOutput(int bufferBytes, int sampleRate, std::string wavPath, uint64_t dataLimit)
    : size(bufferBytes), rate(sampleRate), path(std::move(wavPath)), limit(dataLimit) {
    std::lock_guard lock(mutex);
    if (!path.empty()) openFile();
}

HeadlessSoundOutput::~HeadlessSoundOutput() { finish(); }

void HeadlessSoundOutput::fail(const char* what, int error) {
    if (!failed) std::fprintf(stderr, "vexotrun: cannot %s %s: %s\n", what, path.c_str(), std::strerror(error));
    failed = true;
}

void HeadlessSoundOutput::fail(const char* reason) {
    if (!failed) std::fprintf(stderr, "vexotrun: cannot write %s: %s\n", path.c_str(), reason);
    failed = true;
}

bool HeadlessSoundOutput::openFile() {
    // The recording streams for as long as the run lasts. A new file is
    // written where it is named (a run killed on the way leaves it playable),
    // an existing one through a temporary file that replaces it at the end.
    switch (fileTypeOf(path)) {
        case FileType::folder:
            fail("it is a folder");
            return false;
        case FileType::other:  // a device or a pipe takes the bytes as they come
            recordPath = path;
            break;
        case FileType::missing:
            recordPath = path;
            seekable = true;
            break;
        case FileType::regular:
            if (isReadOnlyFile(path)) {
                fail(fileWriteProblem(FileWriteResult::permissionDenied));
                return false;
            }
            recordPath = temporaryPathFor(path);
            seekable = true;
            break;
    }
    file = std::fopen(recordPath.c_str(), "wb");
    if (file == nullptr) {
        fail("write", errno);
        return false;
    }
    const std::vector<uint8_t> header = wavHeader(0, rate);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) fail("write", errno);
    return !failed;
}

void HeadlessSoundOutput::writeHeader() {
    if (!seekable || failed) return;
    const long end = std::ftell(file);
    const std::vector<uint8_t> header = wavHeader(static_cast<uint32_t>(dataBytes), rate);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fseek(file, end, SEEK_SET) != 0 ||
        std::fflush(file) != 0)
        fail("write", errno);
}

int HeadlessSoundOutput::playCursor() const {
    std::lock_guard lock(mutex);
    return playing ? cursor : 0;
}

void HeadlessSoundOutput::setPlayCursor(int position) {
    std::lock_guard lock(mutex);
    const int next = ((position % size) + size) % size;
    if (playing) playedBytes += static_cast<uint64_t>((next - cursor + size) % size);
    cursor = next;
}

void HeadlessSoundOutput::write(int, const uint8_t* data, int length) {
    std::lock_guard lock(mutex);
    if (!playing || file == nullptr || failed || finished || ended || limitReached || length <= 0) return;
    const uint64_t skipped = std::min<uint64_t>(skipBytes, static_cast<uint64_t>(length));
    skipBytes -= skipped;
    data += skipped;
    length -= static_cast<int>(skipped);
    if (length == 0) return;
    uint64_t take = static_cast<uint64_t>(length);
    if (dataBytes + take > limit) {
        take = limit - dataBytes;
        limitReached = true;
        std::fprintf(stderr, "vexotrun: %s reached the 4 GB a WAV file can hold; recording stopped\n", path.c_str());
    }
    if (take > 0 && std::fwrite(data, 1, take, file) != take) {
        fail("write", errno);
        return;
    }
    const uint64_t before = dataBytes;
    dataBytes += take;
    if (dataBytes / static_cast<uint64_t>(rate) != before / static_cast<uint64_t>(rate)) writeHeader();
}

void HeadlessSoundOutput::startRun() {
    std::lock_guard lock(mutex);
    skipBytes = playedBytes > dataBytes ? playedBytes - dataBytes : 0;
}

void HeadlessSoundOutput::endRun(std::span<const uint8_t> pending, uint64_t total) {
    std::lock_guard lock(mutex);
    if (file == nullptr || failed || finished || ended) return;
    ended = true;
    const uint64_t played = std::min(total, limit);
    if (dataBytes > played && seekable) {
        // Cut back to what was played; the file is shortened when it is finished.
        if (std::fseek(file, static_cast<long>(wavHeader(0, rate).size() + played), SEEK_SET) != 0)
            fail("write", errno);
        dataBytes = played;
    } else if (dataBytes < played) {
        const uint64_t missing = played - dataBytes;
        const uint64_t fromPending = std::min<uint64_t>(missing, pending.size());
        std::vector<uint8_t> tail(missing - fromPending, 0x80);  // silence
        tail.insert(tail.end(), pending.end() - static_cast<std::ptrdiff_t>(fromPending), pending.end());
        if (std::fwrite(tail.data(), 1, tail.size(), file) != tail.size()) fail("write", errno);
        dataBytes = played;
    }
}

void HeadlessSoundOutput::play() {
    std::lock_guard lock(mutex);
    playing = true;
}

void HeadlessSoundOutput::stop() {
    std::lock_guard lock(mutex);
    playing = false;
}

uint64_t HeadlessSoundOutput::recordedBytes() const {
    std::lock_guard lock(mutex);
    return dataBytes;
}

bool HeadlessSoundOutput::healthy() const {
    std::lock_guard lock(mutex);
    return !failed;
}

bool HeadlessSoundOutput::finish() {
    std::lock_guard lock(mutex);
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
    if (std::fclose(file) != 0) fail("write", errno);
    file = nullptr;
    if (!seekable) return !failed;
    std::error_code error;
    if (!failed) {
        // Recorded sound cut back at the end leaves no bytes behind the data.
        std::filesystem::resize_file(recordPath, wavHeader(0, rate).size() + dataBytes + (dataBytes & 1), error);
        if (error) fail("write", error.value());
    }
    if (recordPath != path) {
        if (failed) {
            std::filesystem::remove(recordPath, error);  // the old file stays
        } else if (putInPlace(recordPath, path) != FileWriteResult::ok) {
            fail("write", errno);
        }
    }
    return !failed;
}

}  // namespace vexo
