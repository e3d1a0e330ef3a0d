/*
 * Turns the blocks written to the virtual device into a recording whose length is settled at the
 * end of a run. While the device plays, cursor moves add to a played count and written blocks go
 * to the file; startRun compares the two to set how much to skip, and endRun trims or pads the
 * result. One mutex guards this shared state.
 */
#include "hosts/headless/headless_sound.h"

#include <algorithm>

namespace vexo {

HeadlessSoundOutput::HeadlessSoundOutput(int bufferBytes, int sampleRate, std::string wavPath, uint64_t dataLimit)
    : size(bufferBytes), recording(wavPath, sampleRate, dataLimit), recordingWanted(!wavPath.empty()) {
    std::lock_guard lock(mutex);
    if (recordingWanted) recording.open();
}

HeadlessSoundOutput::~HeadlessSoundOutput() { finish(); }

int HeadlessSoundOutput::playCursor() const {
    std::lock_guard lock(mutex);
    return playing ? cursor : 0;
}

void HeadlessSoundOutput::setPlayCursor(int position) {
    std::lock_guard lock(mutex);
    // Wraps any position, negative ones too, into the buffer. With size 1000 and cursor 900,
    // position 1100 gives 100 and adds 200 played bytes; a move of a whole buffer would count as
    // 0.
    const int next = ((position % size) + size) % size;
    if (playing) playedBytes += static_cast<uint64_t>((next - cursor + size) % size);
    cursor = next;
}

void HeadlessSoundOutput::write(int, const uint8_t* data, int length) {
    std::lock_guard lock(mutex);
    if (!playing || !recording.isOpen() || ended || length <= 0) return;
    // A block may straddle the end of the skipped part: with 300 bytes left to skip, a block of
    // 500 records its last 200.
    const uint64_t skipped = std::min<uint64_t>(skipBytes, static_cast<uint64_t>(length));
    skipBytes -= skipped;
    data += skipped;
    length -= static_cast<int>(skipped);
    if (length > 0) recording.append(data, static_cast<std::size_t>(length));
}

void HeadlessSoundOutput::startRun() {
    std::lock_guard lock(mutex);
    skipBytes = playedBytes > recording.bytes() ? playedBytes - recording.bytes() : 0;
}

void HeadlessSoundOutput::endRun(std::span<const uint8_t> pending, uint64_t total) {
    std::lock_guard lock(mutex);
    if (!recording.isOpen() || !recording.healthy() || ended) return;
    ended = true;
    const uint64_t recorded = recording.bytes();
    if (recorded > total && recording.canCut()) {
        recording.cutTo(total);  // back to what was played
    } else if (recorded < total) {
        // What is missing: the end of the samples made since the last block, silence before them.
        const uint64_t missing = total - recorded;
        // With total 1000, 700 recorded and 200 pending, this gives 100 bytes of silence, then all
        // 200; from 500 pending it takes the last 300.
        const uint64_t fromPending = std::min<uint64_t>(missing, pending.size());
        std::vector<uint8_t> tail(missing - fromPending, 0x80);
        tail.insert(tail.end(), pending.end() - static_cast<std::ptrdiff_t>(fromPending), pending.end());
        recording.append(tail.data(), tail.size());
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
    return recording.bytes();
}

bool HeadlessSoundOutput::healthy() const {
    std::lock_guard lock(mutex);
    return recording.healthy();
}

bool HeadlessSoundOutput::finish() {
    std::lock_guard lock(mutex);
    return recording.finish();
}

}  // namespace vexo
