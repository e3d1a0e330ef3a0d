#include "hosts/headless/headless_sound.h"

#include <cstdio>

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

std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples, int rate) {
    std::vector<uint8_t> out;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size());
    putTag(out, "RIFF");
    putLittle(out, 36 + dataSize, 4);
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
    for (uint8_t b : samples) out.push_back(b);
    if (dataSize & 1) out.push_back(0);  // chunks are padded to even length
    return out;
}

HeadlessSoundOutput::HeadlessSoundOutput(int bufferBytes, int sampleRate, std::string wavPath)
    : size(bufferBytes), rate(sampleRate), path(std::move(wavPath)), buffer(static_cast<size_t>(bufferBytes), 0x80) {}

HeadlessSoundOutput::~HeadlessSoundOutput() { finish(); }

int HeadlessSoundOutput::playCursor() const {
    std::lock_guard lock(mutex);
    if (!playing) return 0;
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const int64_t played = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * rate / 1000000;
    return static_cast<int>(played % size);
}

void HeadlessSoundOutput::write(int offset, const uint8_t* data, int length) {
    std::lock_guard lock(mutex);
    for (int i = 0; i < length; ++i) buffer[static_cast<size_t>((offset + i) % size)] = data[i];
    if (playing && !path.empty()) samples.insert(samples.end(), data, data + length);
}

void HeadlessSoundOutput::play() {
    std::lock_guard lock(mutex);
    if (playing) return;
    playing = true;
    started = std::chrono::steady_clock::now();
}

void HeadlessSoundOutput::stop() {
    std::lock_guard lock(mutex);
    playing = false;
}

std::vector<uint8_t> HeadlessSoundOutput::recorded() const {
    std::lock_guard lock(mutex);
    return samples;
}

bool HeadlessSoundOutput::finish() {
    std::lock_guard lock(mutex);
    if (finished || path.empty()) return true;
    finished = true;
    const std::vector<uint8_t> file = wavFile(samples, rate);
    if (replaceFileBytes(path, file) == FileWriteResult::ok) return true;
    std::fprintf(stderr, "vexotrun: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace vexo
