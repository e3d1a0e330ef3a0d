// A recording as the deck plays it: the decoder's edges with each file's
// polarity, and the 24000 Hz stream drawn from them.
#include <algorithm>

#include "formats/tape_recording.h"
#include "formats/tape_signal.h"

namespace vexo {

using namespace tape_signal;

namespace {

// The deck's view of a recording: the edges the decoder finds (with DC
// removed, hysteresis that follows the amplitude, clicks dropped), each with
// the level behind it, in deck samples. The first half of each cycle is low,
// so port B bit 6 reads 1 for it: a cell starts with the 0-to-1 edge the
// machine's loaders wait for. Each file's span takes its own polarity. The
// 24000 Hz stream is drawn from the edges: two levels, 28 and 228.
}  // namespace

DeckRecording tape_signal::deckFromEdges(const Edges& edges, uint32_t rate, std::size_t size,
                                         const std::vector<PolaritySpan>& spans) {
    DeckRecording out;
    if (rate == 0 || size == 0) return out;
    const double scale = static_cast<double>(deckSampleRate) / rate;
    out.edges.reserve(edges.up.size() + edges.down.size());
    std::size_t u = 0, d = 0, span = 0;
    while (u < edges.up.size() || d < edges.down.size()) {
        const bool up = d >= edges.down.size() || (u < edges.up.size() && edges.up[u] < edges.down[d]);
        const double at = (up ? edges.up[u++] : edges.down[d++]) * scale;
        while (span + 1 < spans.size() && spans[span + 1].fromSeconds * deckSampleRate <= at) ++span;
        const bool inverted = !spans.empty() && spans[span].inverted;
        // A rising edge opens a cycle unless the span is inverted; the first half is low.
        const bool high = up == inverted;
        if (!out.edges.empty() && out.edges.back().high == high) continue;
        out.edges.push_back(DeckEdge{at, high});
    }
    constexpr uint8_t low = 28, high = 228;
    out.samples.assign(static_cast<std::size_t>(static_cast<double>(size) * scale), high);
    std::size_t e = 0;
    bool level = true;
    for (std::size_t j = 0; j < out.samples.size(); ++j) {
        const double middle = static_cast<double>(j) + 0.5;
        while (e < out.edges.size() && out.edges[e].at <= middle) level = out.edges[e++].high;
        out.samples[j] = level ? high : low;
    }
    return out;
}

namespace {

template <typename Source>
DeckRecording deckSource(const Source& source, uint32_t rate, const std::vector<PolaritySpan>& spans) {
    if (rate == 0 || source.size() == 0) return {};
    return deckFromEdges(findEdges(source, rate), rate, source.size(), spans);
}

}  // namespace

ParseResult<TapeReading> readTapeRecording(std::span<const uint8_t> wavBytes) {
    const auto layout = readWaveLayout(wavBytes);
    if (!layout) return layout.error();
    const std::size_t size = layout->source.size();
    // The edges are found once, for the decoder and the deck alike.
    const Edges edges = layout->rate == 0 || size == 0 ? Edges{} : findEdges(layout->source, layout->rate);
    TapeReading reading;
    reading.decoded = decodeEdges(edges, layout->rate, size);
    reading.deck = deckFromEdges(edges, layout->rate, size, deckPolarity(reading.decoded));
    return reading;
}

std::vector<PolaritySpan> deckPolarity(const DecodedRecording& recording) {
    // A change of polarity falls in the leader before the file that needs it,
    // a second before its tape mark, or halfway when the files are closer.
    constexpr double leadSeconds = 1.0;
    std::vector<PolaritySpan> spans{{0.0, recording.files.empty() ? recording.inverted : recording.files[0].inverted}};
    for (std::size_t k = 1; k < recording.files.size(); ++k) {
        const DecodedTapeFile& before = recording.files[k - 1];
        const DecodedTapeFile& file = recording.files[k];
        if (file.inverted == spans.back().inverted) continue;
        double at = file.startSeconds - leadSeconds;
        if (at <= before.endSeconds) at = (before.endSeconds + file.startSeconds) / 2;
        spans.push_back(PolaritySpan{at, file.inverted});
    }
    return spans;
}

DeckRecording deckRecording(std::span<const uint8_t> wavBytes, const std::vector<PolaritySpan>& spans) {
    const auto layout = readWaveLayout(wavBytes);
    if (!layout) return {};
    return deckSource(layout->source, layout->rate, spans);
}

std::vector<uint8_t> deckSamples(const WaveSignal& signal, const std::vector<PolaritySpan>& spans) {
    return deckSource(FloatSource{signal.samples.data(), signal.samples.size()}, signal.sampleRate, spans).samples;
}

std::vector<uint8_t> deckSamples(std::span<const uint8_t> wavBytes, const std::vector<PolaritySpan>& spans) {
    return deckRecording(wavBytes, spans).samples;
}

}  // namespace vexo
