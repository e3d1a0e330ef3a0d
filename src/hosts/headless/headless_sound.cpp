#include "hosts/headless/headless_sound.h"

#include <cerrno>
#include <cstring>

#include "base/byte_order.h"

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

bool HeadlessSoundOutput::openFile() {
    // Written in place rather than through a temporary file: the recording
    // streams for as long as the run lasts. A link is followed to its target.
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fail("write", errno);
        return false;
    }
    const std::vector<uint8_t> header = wavHeader(0, rate);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) fail("write", errno);
    return !failed;
}

int HeadlessSoundOutput::playCursor() const {
    std::lock_guard lock(mutex);
    return playing ? cursor : 0;
}

void HeadlessSoundOutput::setPlayCursor(int position) {
    std::lock_guard lock(mutex);
    cursor = ((position % size) + size) % size;
}

void HeadlessSoundOutput::write(int, const uint8_t* data, int length) {
    std::lock_guard lock(mutex);
    if (!playing || file == nullptr || failed || finished || limitReached || length <= 0) return;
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
    dataBytes += take;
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
        if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
            std::fflush(file) != 0)
            fail("write", errno);
    }
    if (std::fclose(file) != 0) fail("write", errno);
    file = nullptr;
    return !failed;
}

}  // namespace vexo
