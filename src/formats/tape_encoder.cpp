// The encoder: tape files as standard recordings, cycle by cycle.
#include <algorithm>
#include <string>

#include "formats/tape_recording.h"
#include "formats/tape_signal.h"

namespace vexo {

using namespace tape_signal;

namespace {

constexpr int headerGapCycles = 10000;
constexpr int dataGapCycles = 11000;
constexpr int headerMarkCycles = 40;
constexpr int dataMarkCycles = 20;
constexpr int copyGapCycles = 256;
constexpr double motorStopSeconds = 0.2;
constexpr float writeLevel = 0.75f;

}  // namespace

// Speeds of 0.1 or less, and NaN, fall back to 1.0, so the division in half cannot meet zero.
TapeSignalWriter::TapeSignalWriter(uint32_t sampleRate, double speed)
    : rate_(sampleRate), speed_(speed > 0.1 ? speed : 1.0) {}

// Adds the half cycle to a running total and fills up to that time, so rounding does not pile up:
// what one half cycle gains by rounding up, a later one gets fewer samples for.
void TapeSignalWriter::half(double seconds, float level) {
    time_ += seconds / speed_;
    const double end = time_ * rate_;
    while (static_cast<double>(samples_.size()) < end) samples_.push_back(level);
}

void TapeSignalWriter::cycles(bool isLong, int count) {
    const double h = isLong ? longHalfSeconds : shortHalfSeconds;
    for (int i = 0; i < count; ++i) {
        half(h, writeLevel);
        half(h, -writeLevel);
    }
}

// One long start cycle, then eight data cycles from the highest bit down, long for 1: 0x41 gives
// long, short, long, five shorts, long.
void TapeSignalWriter::byte(uint8_t value) {
    cycles(true, 1);
    for (int bit = 7; bit >= 0; --bit) cycles(((value >> bit) & 1) != 0, 1);
}

// The sum is taken once over the payload and follows each copy, high byte first, with one long
// cycle to close it. Only the second copy has the short run in front.
void TapeSignalWriter::block(std::span<const uint8_t> bytes, bool withCopy) {
    const uint16_t sum = tapeChecksum(bytes);
    for (int copy = 0; copy < (withCopy ? 2 : 1); ++copy) {
        if (copy == 1) cycles(false, copyGapCycles);
        for (uint8_t b : bytes) byte(b);
        byte(static_cast<uint8_t>(sum >> 8));
        byte(static_cast<uint8_t>(sum));
        cycles(true, 1);
    }
}

// Multiplying by speed_ cancels the division in half, so pauses keep their real length at any
// speed.
void TapeSignalWriter::silence(double seconds) { half(seconds * speed_, 0.0f); }

void TapeSignalWriter::file(std::span<const uint8_t> headerBytes, std::span<const uint8_t> data) {
    cycles(false, headerGapCycles);
    cycles(true, headerMarkCycles);
    cycles(false, headerMarkCycles);
    cycles(true, 1);
    block(headerBytes, true);
    silence(motorStopSeconds);
    cycles(false, dataGapCycles);
    cycles(true, dataMarkCycles);
    cycles(false, dataMarkCycles);
    cycles(true, 1);
    block(data, true);
}

ParseResult<std::vector<uint8_t>> encodeTapeRecording(std::span<const uint8_t> mztBytes, std::size_t* unusedBytes) {
    const auto header = parseTapeHeader(mztBytes);
    if (!header) return header.error();
    const std::size_t size = header->programSize;
    if (mztBytes.size() < tapeHeaderSize + size) {
        return MediaError{"tape file ends early: " + std::to_string(mztBytes.size() - tapeHeaderSize) + " of " +
                              std::to_string(size) + " program bytes",
                          mztBytes.size()};
    }
    TapeSignalWriter writer(44100);
    writer.silence(0.1);
    // A .mzt may hold several files one after another: each complete one is recorded.
    std::size_t at = 0;
    // The first file has passed the same size test above, so at least one is written. Each pass
    // moves on by 128 bytes or more, and an incomplete tail ends the loop: 228 complete bytes with
    // 50 behind them leave 50 in unusedBytes.
    for (;;) {
        const auto rest = mztBytes.subspan(at);
        const auto next = parseTapeHeader(rest);
        if (!next || rest.size() < tapeHeaderSize + next->programSize) break;
        if (at > 0) writer.silence(0.5);
        writer.file(rest.first(tapeHeaderSize), rest.subspan(tapeHeaderSize, next->programSize));
        at += tapeHeaderSize + next->programSize;
    }
    writer.silence(0.1);
    if (unusedBytes) *unusedBytes = mztBytes.size() - at;
    return writeWaveFile(writer.samples(), WaveFormat{});
}

}  // namespace vexo
