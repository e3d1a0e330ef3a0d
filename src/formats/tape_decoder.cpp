// The cycle decoder: edges to cycles to bits, tape marks, blocks with their
// copies and checksums, and each file in the polarity that decodes it.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "formats/tape_recording.h"
#include "formats/tape_signal.h"

namespace vexo {

using namespace tape_signal;

namespace {

// A run of this many short cycles or more is a gap before a copy or a mark;
// data holds at most 8 in a row (a 0x00 byte behind its start cycle).
constexpr std::size_t copyGapMinRun = 100;
constexpr std::size_t markShortMin = 10;
constexpr std::size_t markShortMax = 80;
constexpr std::size_t headerMarkMinLong = 30;
constexpr std::size_t dataMarkMinLong = 10;
// Both copies failing: merged only when this few bytes differ.
constexpr int mergeMaxAmbiguous = 16;

constexpr uint8_t bitInvalid = 2;

struct Bit {
    uint8_t value;  // 0, 1 or bitInvalid
    double start;   // samples
    double end;
};

// Cycles between consecutive edges of one direction, classified with a
// short-cycle width that follows the recording.
std::vector<Bit> classifyCycles(const std::vector<double>& edges, uint32_t rate) {
    std::vector<Bit> bits;
    if (edges.size() < 2) return bits;
    bits.reserve(edges.size() - 1);
    const double nominal = rate * 2 * shortHalfSeconds;
    double width = nominal;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const double c = edges[k + 1] - edges[k];
        uint8_t value;
        if (c < 0.55 * width || c > 2.6 * width) {
            value = bitInvalid;
        } else if (c < 1.5 * width) {
            value = 0;
            width += 0.05 * (c - width);
        } else {
            value = 1;
            width += 0.05 * (c / 2 - width);
        }
        width = std::clamp(width, 0.8 * nominal, 1.25 * nominal);
        bits.push_back(Bit{value, edges[k], edges[k + 1]});
    }
    return bits;
}

struct Run {
    uint8_t value;
    std::size_t start;
    std::size_t length;
};

std::vector<Run> findRuns(const std::vector<Bit>& bits) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (runs.empty() || runs.back().value != bits[i].value)
            runs.push_back(Run{bits[i].value, i, 1});
        else
            ++runs.back().length;
    }
    return runs;
}

// A tape mark at run r: long cycles (at least minLong, fewer than maxLong)
// followed by a short run of mark length.
bool isMark(const std::vector<Run>& runs, std::size_t r, std::size_t minLong, std::size_t maxLong) {
    return r + 1 < runs.size() && runs[r].value == 1 && runs[r].length >= minLong && runs[r].length < maxLong &&
           runs[r + 1].value == 0 && runs[r + 1].length >= markShortMin && runs[r + 1].length <= markShortMax;
}
bool isAnyMark(const std::vector<Run>& runs, std::size_t r) { return isMark(runs, r, dataMarkMinLong, SIZE_MAX); }

// One copy of a block as read: bytes with checksum, and which bytes were read cleanly.
struct RawBlock {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> clean;
    std::size_t end = 0;  // bit index behind the block
};

RawBlock readRaw(const std::vector<Bit>& bits, std::size_t at, std::size_t count) {
    RawBlock block;
    block.bytes.assign(count, 0);
    block.clean.assign(count, 0);
    std::size_t i = at;
    for (std::size_t b = 0; b < count && i + 9 <= bits.size(); ++b, i += 9) {
        bool clean = bits[i].value == 1;
        unsigned value = 0;
        for (std::size_t k = 1; k <= 8; ++k) {
            if (bits[i + k].value == bitInvalid) clean = false;
            value = (value << 1) | (bits[i + k].value == 1 ? 1u : 0u);
        }
        block.bytes[b] = static_cast<uint8_t>(value);
        block.clean[b] = clean ? 1 : 0;
    }
    block.end = std::min(i, bits.size());
    return block;
}

bool checksumPasses(const std::vector<uint8_t>& withSum) {
    const std::size_t n = withSum.size() - 2;
    const uint16_t stored = static_cast<uint16_t>((withSum[n] << 8) | withSum[n + 1]);
    return tapeChecksum(std::span<const uint8_t>(withSum.data(), n)) == stored;
}

// Both copies failed: try every choice between differing bytes (a clean byte
// wins over a damaged one); the merge counts only when exactly one choice passes.
bool mergeCopies(const RawBlock& a, const RawBlock& b, std::vector<uint8_t>& out) {
    const std::size_t size = a.bytes.size();
    out = a.bytes;
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < size; ++i) {
        if (a.bytes[i] == b.bytes[i]) continue;
        if (a.clean[i] && !b.clean[i]) continue;
        if (b.clean[i] && !a.clean[i]) {
            out[i] = b.bytes[i];
            continue;
        }
        open.push_back(i);
        if (open.size() > mergeMaxAmbiguous) return false;
    }
    if (open.empty()) return checksumPasses(out);
    int passes = 0;
    std::vector<uint8_t> found;
    std::vector<uint8_t> trial = out;
    for (uint32_t mask = 0; mask < (1u << open.size()); ++mask) {
        for (std::size_t k = 0; k < open.size(); ++k)
            trial[open[k]] = (mask >> k) & 1 ? b.bytes[open[k]] : a.bytes[open[k]];
        if (checksumPasses(trial)) {
            if (++passes > 1) return false;
            found = trial;
        }
    }
    if (passes != 1) return false;
    out = found;
    return true;
}

// Reads a block of `size` bytes whose first copy starts at bit `at`, with its
// copy when one follows; returns the bit index behind what was read.
std::size_t readBlock(const std::vector<Bit>& bits, const std::vector<Run>& runs, std::size_t at, std::size_t size,
                      DecodedBlock& out) {
    const RawBlock first = readRaw(bits, at, size + 2);
    std::size_t end = first.end;
    // The copy follows the first run of at least copyGapMinRun short cycles, unless a tape mark comes first.
    const RawBlock* second = nullptr;
    RawBlock copy;
    auto r = std::lower_bound(runs.begin(), runs.end(), at,
                              [](const Run& run, std::size_t index) { return run.start + run.length <= index; });
    for (; r != runs.end(); ++r) {
        const std::size_t index = static_cast<std::size_t>(r - runs.begin());
        if (r->start > at && isAnyMark(runs, index)) break;
        if (r->value == 0 && r->length >= copyGapMinRun && r->start > at) {
            if (!isAnyMark(runs, index + 1) && index + 1 < runs.size()) {
                copy = readRaw(bits, r->start + r->length, size + 2);
                second = &copy;
                end = copy.end;
            }
            break;
        }
    }
    std::vector<uint8_t> chosen;
    if (checksumPasses(first.bytes)) {
        chosen = first.bytes;
        out.copy = TapeCopy::first;
        out.ok = true;
    } else if (second && checksumPasses(second->bytes)) {
        chosen = second->bytes;
        out.copy = TapeCopy::second;
        out.ok = true;
    } else if (second && mergeCopies(first, *second, chosen)) {
        out.copy = TapeCopy::merged;
        out.ok = true;
    } else {
        chosen = first.bytes;
        out.copy = TapeCopy::none;
        out.ok = false;
    }
    chosen.resize(size);
    out.bytes = std::move(chosen);
    return end;
}

struct DecodeOutcome {
    std::vector<DecodedTapeFile> files;
    int score = 0;
};

DecodeOutcome decodeBits(const std::vector<Bit>& bits, uint32_t rate, double totalSeconds) {
    DecodeOutcome outcome;
    const std::vector<Run> runs = findRuns(bits);
    const auto seconds = [&](std::size_t bitIndex) { return bits[std::min(bitIndex, bits.size() - 1)].start / rate; };
    const auto endSeconds = [&](std::size_t bitIndex) {
        // Behind the closing long cycle of a block.
        return bitIndex < bits.size() ? bits[bitIndex].end / rate : totalSeconds;
    };
    // Index of the run holding a bit index.
    const auto runAt = [&](std::size_t bitIndex) {
        auto it = std::lower_bound(runs.begin(), runs.end(), bitIndex,
                                   [](const Run& run, std::size_t index) { return run.start + run.length <= index; });
        return static_cast<std::size_t>(it - runs.begin());
    };
    std::size_t r = 0;
    while (r < runs.size()) {
        if (!isMark(runs, r, headerMarkMinLong, SIZE_MAX)) {
            ++r;
            continue;
        }
        DecodedTapeFile file;
        file.startSeconds = seconds(runs[r].start);
        file.headerBlock.seconds = file.startSeconds;
        // Behind the mark's short run: one long cycle, then the first byte's start cycle.
        const std::size_t headerAt = runs[r + 1].start + runs[r + 1].length + 1;
        std::size_t end = readBlock(bits, runs, headerAt, tapeHeaderSize, file.headerBlock);
        outcome.score += file.headerBlock.ok ? 1 : 0;
        std::copy(file.headerBlock.bytes.begin(), file.headerBlock.bytes.end(), file.headerBytes.begin());
        if (const auto header = parseTapeHeader(file.headerBytes); header) file.header = header.value();
        file.endSeconds = endSeconds(end);
        std::size_t next = runAt(end);
        if (file.headerBlock.ok) {
            // The data block's mark is the next mark; a header mark first means the data is missing.
            std::size_t d = next;
            while (d < runs.size() && !isAnyMark(runs, d)) ++d;
            if (d < runs.size() && !isMark(runs, d, headerMarkMinLong, SIZE_MAX)) {
                file.dataBlock.seconds = seconds(runs[d].start);
                const std::size_t dataAt = runs[d + 1].start + runs[d + 1].length + 1;
                end = readBlock(bits, runs, dataAt, file.header.programSize, file.dataBlock);
                outcome.score += file.dataBlock.ok ? 1 : 0;
                file.endSeconds = endSeconds(end);
                next = runAt(end);
            } else {
                file.dataBlock.seconds = file.endSeconds;
            }
        }
        outcome.files.push_back(std::move(file));
        r = std::max(next, r + 2);
    }
    return outcome;
}

// Files of both polarities, each file taken in the polarity that decodes it
// best: a recording may join captures or programs saved on other decks.
// Where both fail, the polarity that decoded the recording best as a whole.
std::vector<DecodedTapeFile> choosePolarities(std::vector<DecodedTapeFile> normal,
                                              std::vector<DecodedTapeFile> inverted, bool preferInverted) {
    std::vector<DecodedTapeFile> candidates;
    for (auto& f : normal) candidates.push_back(std::move(f));
    for (auto& f : inverted) {
        f.inverted = true;
        candidates.push_back(std::move(f));
    }
    const auto passes = [](const DecodedTapeFile& f) { return (f.headerBlock.ok ? 1 : 0) + (f.dataBlock.ok ? 1 : 0); };
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const DecodedTapeFile& x = candidates[a];
        const DecodedTapeFile& y = candidates[b];
        if (passes(x) != passes(y)) return passes(x) > passes(y);
        if (x.inverted != y.inverted) return x.inverted == preferInverted;
        return x.startSeconds < y.startSeconds;
    });
    std::vector<DecodedTapeFile> chosen;
    for (std::size_t i : order) {
        DecodedTapeFile& c = candidates[i];
        const bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const DecodedTapeFile& d) {
            return c.startSeconds < d.endSeconds && d.startSeconds < c.endSeconds;
        });
        if (!overlaps) chosen.push_back(std::move(c));
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const DecodedTapeFile& a, const DecodedTapeFile& b) { return a.startSeconds < b.startSeconds; });
    return chosen;
}

template <typename Source>
DecodedRecording decodeSource(const Source& source, uint32_t rate) {
    if (rate == 0) return decodeEdges(Edges{}, rate, source.size());
    return decodeEdges(findEdges(source, rate), rate, source.size());
}

}  // namespace

DecodedRecording tape_signal::decodeEdges(const Edges& edges, uint32_t rate, std::size_t size) {
    DecodedRecording recording;
    recording.sampleRate = rate;
    if (rate == 0) return recording;
    recording.seconds = static_cast<double>(size) / rate;
    DecodeOutcome normal = decodeBits(classifyCycles(edges.up, rate), rate, recording.seconds);
    DecodeOutcome inverted = decodeBits(classifyCycles(edges.down, rate), rate, recording.seconds);
    recording.inverted = inverted.score > normal.score;
    recording.files = choosePolarities(std::move(normal.files), std::move(inverted.files), recording.inverted);
    return recording;
}

const char* tapeCopyName(TapeCopy copy) {
    switch (copy) {
        case TapeCopy::first:
            return "first copy";
        case TapeCopy::second:
            return "second copy";
        case TapeCopy::merged:
            return "merged copies";
        default:
            return "no good copy";
    }
}

std::vector<uint8_t> DecodedTapeFile::mztBytes() const {
    std::vector<uint8_t> out(headerBytes.begin(), headerBytes.end());
    out.insert(out.end(), dataBlock.bytes.begin(), dataBlock.bytes.end());
    return out;
}

uint16_t tapeChecksum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += static_cast<unsigned>(std::popcount(b));
    return static_cast<uint16_t>(sum);
}

DecodedRecording decodeTapeSignal(const WaveSignal& signal) {
    return decodeSource(FloatSource{signal.samples.data(), signal.samples.size()}, signal.sampleRate);
}

ParseResult<DecodedRecording> decodeTapeRecording(std::span<const uint8_t> bytes) {
    const auto layout = readWaveLayout(bytes);
    if (!layout) return layout.error();
    return decodeSource(layout->source, layout->rate);
}

std::string decodedFileName(int index, const TapeHeader& header) {
    std::string name = tapeFileName(header);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool safe = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' ||
                          u == '_' || u == '.' || u == ' ' || u == '+';
        if (!safe) c = '_';
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (!name.empty() && name[0] == '.') name[0] = '_';
    if (name.empty()) name = "NONAME";
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", index);
    return prefix + name + ".mzt";
}

}  // namespace vexo
