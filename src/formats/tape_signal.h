// What the recording code shares inside formats/: the samples of a
// recording read where they lie (floats in memory, or one channel of WAV
// bytes), the high-pass filter and the edge finder that both the decoder and
// the deck's conversion use, and the WAV layout reader. Internal to formats/.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/parse_result.h"
#include "formats/tape_recording.h"

namespace vexo::tape_signal {

constexpr double shortHalfSeconds = 1.0 / 6000;  // 167 us
constexpr double longHalfSeconds = 1.0 / 3000;   // 333 us

// The sample of one channel of one frame, as -1..1.
float sampleAt(const uint8_t* p, int bits, bool isFloat);

// Samples of a recording, read where they lie: floats in memory, or one
// channel of the WAV bytes.
struct FloatSource {
    const float* samples;
    std::size_t count;
    std::size_t size() const { return count; }
    float operator()(std::size_t n) const { return samples[n]; }
};

struct PcmSource {
    const uint8_t* data = nullptr;
    std::size_t frames = 0;
    std::size_t stride = 0;  // bytes per frame
    std::size_t offset = 0;  // of the channel within a frame
    int bits = 0;
    bool isFloat = false;
    std::size_t size() const { return frames; }
    float operator()(std::size_t n) const { return sampleAt(data + n * stride + offset, bits, isFloat); }
};

// First-order high-pass at 50 Hz: removes DC offset and slow drift, barely
// touches the 1500 and 3000 Hz cycles. Fed one sample at a time.
class HighPass {
public:
    HighPass(uint32_t rate, float first) : prevX_(first) {
        const double rc = 1.0 / (2 * 3.141592653589793 * 50);
        a_ = static_cast<float>(rc / (rc + 1.0 / rate));
    }
    float operator()(float x) {
        prevY_ = a_ * (prevY_ + x - prevX_);
        prevX_ = x;
        return prevY_;
    }

private:
    float a_ = 1;
    float prevX_;
    float prevY_ = 0;
};

// Edge times (in samples) of the sliced signal: up edges and down edges.
struct Edges {
    std::vector<double> up;
    std::vector<double> down;
};

template <typename Source>
inline Edges findEdges(const Source& source, uint32_t rate) {
    Edges edges;
    const std::size_t count = source.size();
    if (count == 0) return edges;
    // About 3000 edges of each direction per second at most.
    const std::size_t expected = static_cast<std::size_t>(static_cast<double>(count) / rate * 3300) + 16;
    edges.up.reserve(expected);
    edges.down.reserve(expected);
    HighPass highPass(rate, source(0));
    const float attack = static_cast<float>(1 - std::exp(-1.0 / (rate * 0.0002)));
    const float decay = static_cast<float>(std::exp(-1.0 / (rate * 0.01)));
    constexpr float floorLevel = 0.01f;
    float env = 0;
    int state = 0;
    float prev = 0;
    double zeroUp = -1;
    double zeroDown = -1;
    double lastEdge = -1;
    double edgeBefore = -1;
    // Two edges closer than this are a click, not a half cycle: both are dropped.
    const double minHalf = 0.35 * rate * shortHalfSeconds;
    const auto confirm = [&](double t, int to, std::vector<double>& own, std::vector<double>& other) {
        if (state != 0 && lastEdge >= 0 && t - lastEdge < minHalf) {
            if (!other.empty() && other.back() == lastEdge) other.pop_back();
            lastEdge = edgeBefore;
            edgeBefore = -1;
            state = to;
            return;
        }
        if (state != 0) own.push_back(t);
        edgeBefore = lastEdge;
        lastEdge = t;
        state = to;
    };
    for (std::size_t n = 0; n < count; ++n) {
        const float v = highPass(source(n));
        const float a = std::fabs(v);
        env = a > env ? env + (a - env) * attack : env * decay;
        if (n > 0) {
            if (prev < 0 && v >= 0) zeroUp = static_cast<double>(n - 1) + (-prev) / (v - prev);
            if (prev >= 0 && v < 0) zeroDown = static_cast<double>(n - 1) + prev / (prev - v);
        }
        prev = v;
        const float h = std::max(0.35f * env, floorLevel);
        if (state <= 0 && v > h) {
            confirm(zeroUp > lastEdge ? zeroUp : static_cast<double>(n), 1, edges.up, edges.down);
        } else if (state >= 0 && v < -h) {
            confirm(zeroDown > lastEdge ? zeroDown : static_cast<double>(n), -1, edges.down, edges.up);
        }
    }
    return edges;
}

struct WaveLayout {
    uint32_t rate = 0;
    PcmSource source;  // the strongest channel
};

// Reads a RIFF WAV file's format and finds its data and strongest channel.
ParseResult<WaveLayout> readWaveLayout(std::span<const uint8_t> bytes);

// The decoder and the deck's conversion from the edges of a recording of
// `size` samples at `rate` (tape_decoder.cpp, deck_conversion.cpp).
DecodedRecording decodeEdges(const Edges& edges, uint32_t rate, std::size_t size);
DeckRecording deckFromEdges(const Edges& edges, uint32_t rate, std::size_t size,
                            const std::vector<PolaritySpan>& spans);

}  // namespace vexo::tape_signal
