/*
 * Redraws the deck's edge list as a square wave and passes it on, either to the WAV writer or to
 * the tape decoder. Both paths share one renderer and rate, so the decoded files come from the
 * same levels the WAV gets, before 8-bit rounding.
 */
#include "formats/tape_rendering.h"

#include <algorithm>
#include <cstdio>

namespace vexo {

namespace {

constexpr uint32_t waveRate = 44100;
constexpr float level = 0.75f;  // the encoder's level
constexpr double tailSeconds = 0.1;

}  // namespace

std::vector<float> renderDeckTape(const DeckRecording& tape, uint32_t rate) {
    std::vector<float> out;
    if (rate == 0) return out;
    double length = static_cast<double>(tape.samples.size());
    // An edge at or past the last sample still gets one deck sample of level.
    if (!tape.edges.empty()) length = std::max(length, tape.edges.back().at + 1);
    const double step = static_cast<double>(deckSampleRate) / rate;  // deck samples per output sample
    // At 44100 Hz a step is about 0.544 deck samples, and the tail adds 4410 output samples.
    const auto count = static_cast<std::size_t>(length / step + tailSeconds * rate);
    out.assign(count, 0.0f);
    // Only moves forward, so edges must be in time order; of several within one step, the last
    // wins.
    std::size_t e = 0;
    float value = 0.0f;  // silence before the first edge
    for (std::size_t k = 0; k < count; ++k) {
        const double at = (static_cast<double>(k) + 0.5) * step;
        while (e < tape.edges.size() && tape.edges[e].at <= at) value = tape.edges[e++].high ? -level : level;
        // Without this cut the last level would hold through the tail.
        out[k] = at < length ? value : 0.0f;
    }
    return out;
}

std::vector<uint8_t> deckTapeWave(const DeckRecording& tape) {
    return writeWaveFile(renderDeckTape(tape, waveRate), WaveFormat{waveRate, 8, 1, false});
}

DeckTapeFiles deckTapeFiles(const DeckRecording& tape) {
    DeckTapeFiles result;
    const DecodedRecording decoded = decodeTapeSignal(WaveSignal{waveRate, renderDeckTape(tape, waveRate)});
    int index = 0;
    for (const DecodedTapeFile& file : decoded.files) {
        // Counts failed files too, so a reported number is the position on the tape.
        ++index;
        if (!file.ok()) {
            char text[160];
            std::snprintf(text, sizeof text, "file %d (\"%s\", at %.1f s) failed its checksum and is left out", index,
                          file.headerBlock.ok ? tapeFileName(file.header).c_str() : "?", file.startSeconds);
            result.problems.push_back(text);
            continue;
        }
        const std::vector<uint8_t> bytes = file.mztBytes();
        result.mzt.insert(result.mzt.end(), bytes.begin(), bytes.end());
        ++result.files;
    }
    return result;
}

}  // namespace vexo
