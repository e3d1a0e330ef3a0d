// Cassette recordings: WAV reading and writing, the cycle decoder and encoder.
#include "formats/tape_recording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"

namespace vexo {

namespace {

// A full short cycle lasts 1/3000 s and a long one twice that, so at 44100 Hz they take 14.7 and
// 29.4 samples.
constexpr double shortHalfSeconds = 1.0 / 6000;  // 167 us
constexpr double longHalfSeconds = 1.0 / 3000;   // 333 us
constexpr int headerGapCycles = 10000;
constexpr int dataGapCycles = 11000;
constexpr int headerMarkCycles = 40;
constexpr int dataMarkCycles = 20;
constexpr int copyGapCycles = 256;
constexpr double motorStopSeconds = 0.2;
constexpr float writeLevel = 0.75f;

// A run of this many short cycles or more is a gap before a copy or a mark;
// data holds at most 8 in a row (a 0x00 byte behind its start cycle).
constexpr std::size_t copyGapMinRun = 100;
// Marks are written with 40 or 20 short cycles. The upper limit stays below copyGapMinRun, so no
// run counts both as the end of a mark and as a gap.
constexpr std::size_t markShortMin = 10;
constexpr std::size_t markShortMax = 80;
// The long run tells the two marks apart: 30 or more is a header mark, 10 to 29 a data mark. Both
// limits sit below the written 40 and 20, so a mark that lost a few cycles still counts.
constexpr std::size_t headerMarkMinLong = 30;
constexpr std::size_t dataMarkMinLong = 10;
// Both copies failing: merged only when this few bytes differ.
constexpr int mergeMaxAmbiguous = 16;

bool hasId(std::span<const uint8_t> bytes, std::size_t offset, const char* id) {
    return offset + 4 <= bytes.size() && std::memcmp(bytes.data() + offset, id, 4) == 0;
}

// The sample of one channel of one frame, as -1..1.
float sampleAt(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            float f;
            const uint32_t u = readLe32(std::span<const uint8_t>(p, 4), 0);
            std::memcpy(&f, &u, 4);
            // NaN and infinity become silence; in HighPass, which feeds its output back, one NaN
            // would spoil all samples after it.
            return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        }
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
        double d;
        std::memcpy(&d, &u, 8);
        return std::isfinite(d) ? static_cast<float>(std::clamp(d, -1.0, 1.0)) : 0.0f;
    }
    switch (bits) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1.0 and 192 gives 0.5.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
        case 24: {
            // The three bytes go into the top of the word so that bit 23 becomes the sign bit: 00
            // 00 80 gives 0x80000000, which is -1.0.
            const int32_t v =
                static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
            return static_cast<float>(v / 2147483648.0);
        }
        default: {
            const int32_t v = static_cast<int32_t>(readLe32(std::span<const uint8_t>(p, 4), 0));
            return static_cast<float>(v / 2147483648.0);
        }
    }
}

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
    // Starting from the first sample makes the first output 0, so a constant offset causes no step
    // at the start.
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

// Filters the signal, follows its amplitude and reports an edge once the level passes a threshold
// on the other side. The time recorded is the zero crossing before that, so the hysteresis does
// not shift the cycles. Up and down edges go to separate lists, which lets decodeSource read both
// polarities from one pass.
template <typename Source>
Edges findEdges(const Source& source, uint32_t rate) {
    Edges edges;
    const std::size_t count = source.size();
    if (count == 0) return edges;
    // About 3000 edges of each direction per second at most.
    const std::size_t expected = static_cast<std::size_t>(static_cast<double>(count) / rate * 3300) + 16;
    edges.up.reserve(expected);
    edges.down.reserve(expected);
    HighPass highPass(rate, source(0));
    // The envelope rises with a time constant of 0.2 ms and falls with 10 ms, so it picks up a new
    // burst fast yet holds through the zero crossings within a cycle.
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
    // Takes a new edge or drops it as a click; at 44100 Hz the limit is about 2.6 samples. A
    // dropped edge also removes the one before it and puts lastEdge back by one step, so the half
    // cycle it interrupted is measured from its true start. edgeBefore is then cleared, as only
    // one step is remembered.
    const auto confirm = [&](double t, int to, std::vector<double>& own, std::vector<double>& other) {
        if (state != 0 && lastEdge >= 0 && t - lastEdge < minHalf) {
            if (!other.empty() && other.back() == lastEdge) other.pop_back();
            lastEdge = edgeBefore;
            edgeBefore = -1;
            state = to;
            return;
        }
        // The first confirmation only fixes the starting side; with nothing before it, it is not a
        // known edge.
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
            // Linear interpolation between two samples: -0.2 at sample 9 and 0.6 at sample 10 put
            // the crossing at 9.25.
            if (prev < 0 && v >= 0) zeroUp = static_cast<double>(n - 1) + (-prev) / (v - prev);
            if (prev >= 0 && v < 0) zeroDown = static_cast<double>(n - 1) + prev / (prev - v);
        }
        prev = v;
        const float h = std::max(0.35f * env, floorLevel);
        if (state <= 0 && v > h) {
            // A crossing no later than lastEdge belongs to an earlier edge, so the current
            // sample's position serves instead.
            confirm(zeroUp > lastEdge ? zeroUp : static_cast<double>(n), 1, edges.up, edges.down);
        } else if (state >= 0 && v < -h) {
            confirm(zeroDown > lastEdge ? zeroDown : static_cast<double>(n), -1, edges.down, edges.up);
        }
    }
    return edges;
}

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
        // At the nominal width of 14.7 samples for 44100 Hz, a cycle of 8 to 22 samples is 0 and
        // one up to 38 is 1. Anything shorter or longer is invalid and leaves width unchanged.
        if (c < 0.55 * width || c > 2.6 * width) {
            value = bitInvalid;
        } else if (c < 1.5 * width) {
            value = 0;
            // Moves 5 percent of the way to the measured cycle, so slow speed changes are followed
            // but one odd cycle has little effect: 15.7 against 14.7 gives 14.75.
            width += 0.05 * (c - width);
        } else {
            value = 1;
            width += 0.05 * (c / 2 - width);
        }
        // The clamp keeps a stretch of noise from pulling the width so far that long cycles would
        // pass for short ones.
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

// The runs cover all bits in order without gaps, and neighbours differ in value. The binary
// searches in readBlock and decodeBits rely on this.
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
    // The short run is what intact data cannot imitate: 0xFF bytes give long runs of any length,
    // but their zeros stay below markShortMin.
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

// Cuts the bits from at into groups of nine: a start cycle and eight data bits, highest first.
// Damage does not stop the reading: an invalid cycle counts as 0, and a wrong start cycle only
// marks the byte as not clean. When the bits run out, the remaining bytes stay 0 and not clean, so
// the result has count bytes either way.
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

// Needs at least the two checksum bytes; readBlock asks for size + 2, so even an empty program
// meets this.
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
        // Left open: the bytes differ and both copies are clean, or both damaged. With the limit
        // of 16 the loop below makes at most 65536 trials.
        open.push_back(i);
        if (open.size() > mergeMaxAmbiguous) return false;
    }
    if (open.empty()) return checksumPasses(out);
    int passes = 0;
    std::vector<uint8_t> found;
    std::vector<uint8_t> trial = out;
    // Bit k of mask picks the byte of b for the k-th open position, else that of a; two open bytes
    // give four trials.
    for (uint32_t mask = 0; mask < (1u << open.size()); ++mask) {
        for (std::size_t k = 0; k < open.size(); ++k)
            trial[open[k]] = (mask >> k) & 1 ? b.bytes[open[k]] : a.bytes[open[k]];
        if (checksumPasses(trial)) {
            // The checksum only counts 1 bits, so 0x01 and 0x02 in the same place both pass. A
            // second match means the right choice cannot be told, and the merge is given up.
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
            // A gap that leads into a mark is the leader of the next block, so this block has no
            // copy.
            if (!isAnyMark(runs, index + 1) && index + 1 < runs.size()) {
                copy = readRaw(bits, r->start + r->length, size + 2);
                second = &copy;
                // Moves past the copy even when the first one is good, so the caller does not
                // search the copy for marks.
                end = copy.end;
            }
            break;
        }
    }
    std::vector<uint8_t> chosen;
    // The first copy whose checksum passes wins; merging is tried only when both were read and
    // failed.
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
        // mergeCopies may have changed chosen before it gave up, so it is set again.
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
    // One point for each block with a good checksum, at most two a file; decodeSource compares the
    // two polarities by it.
    int score = 0;
};

// Walks the runs from header mark to header mark. A header that checks out gives the program size,
// without which the length of the data block is unknown, so the data mark is looked for only then.
// A file with a damaged header or missing data is still listed, with the ok flags showing what was
// read.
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
            // d stops at the end of the runs or at any mark; a header mark here belongs to the
            // next file and is left for the outer loop.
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
        // At least the two runs of this mark are passed, so the loop advances even if next lies
        // before them.
        r = std::max(next, r + 2);
    }
    return outcome;
}

}  // namespace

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

// Joins header and data without looking at the ok flags, so a damaged block goes out as it was
// read. Callers that need good bytes check the flags first.
std::vector<uint8_t> DecodedTapeFile::mztBytes() const {
    std::vector<uint8_t> out(headerBytes.begin(), headerBytes.end());
    out.insert(out.end(), dataBlock.bytes.begin(), dataBlock.bytes.end());
    return out;
}

// Counts the 1 bits, modulo 65536: 0x03 and 0xFF give 10. The order of the bytes does not affect
// it.
uint16_t tapeChecksum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += static_cast<unsigned>(std::popcount(b));
    return static_cast<uint16_t>(sum);
}

bool looksLikeRecording(std::span<const uint8_t> bytes) { return hasId(bytes, 0, "RIFF"); }

namespace {

struct WaveLayout {
    uint32_t rate = 0;
    PcmSource source;  // the strongest channel
};

ParseResult<WaveLayout> readWaveLayout(std::span<const uint8_t> bytes) {
    if (!hasId(bytes, 0, "RIFF") || !hasId(bytes, 8, "WAVE")) return MediaError{"not a RIFF WAV file", 0};
    bool haveFormat = false;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    std::span<const uint8_t> data;
    bool haveData = false;
    // 64 bits wide, so a chunk length near 4 GB cannot wrap the position.
    uint64_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        // Each chunk is a four-byte id, a length and the body. Unknown chunks are stepped over,
        // and the checks on the format wait until after the loop, so format and data may come in
        // either order.
        const uint32_t length = readLe32(bytes, static_cast<std::size_t>(pos) + 4);
        const uint64_t body = pos + 8;
        const uint64_t available = bytes.size() - body;
        if (hasId(bytes, static_cast<std::size_t>(pos), "fmt ")) {
            if (length < 16 || length > available) return MediaError{"WAV format chunk truncated", pos};
            const auto f = bytes.subspan(static_cast<std::size_t>(body), length);
            tag = readLe16(f, 0);
            channels = readLe16(f, 2);
            rate = readLe32(f, 4);
            blockAlign = readLe16(f, 12);
            bits = readLe16(f, 14);
            // 0xFFFE is the extensible format: the real tag stands in the first two bytes of the
            // sub-format at offset 24, hence the 26 bytes.
            if (tag == 0xFFFE && length >= 26) tag = readLe16(f, 24);
            haveFormat = true;
        } else if (hasId(bytes, static_cast<std::size_t>(pos), "data") && !haveData) {
            // A truncated file keeps the samples that are there.
            data = bytes.subspan(static_cast<std::size_t>(body),
                                 static_cast<std::size_t>(std::min<uint64_t>(length, available)));
            haveData = true;
        }
        // Chunks are padded to even length: 5 bytes in a chunk at position 12 put the next chunk
        // at 26.
        pos = body + length + (length & 1);
    }
    if (!haveFormat) return MediaError{"WAV file without a format chunk", 12};
    if (!haveData) return MediaError{"WAV file without a data chunk", 12};
    const bool isFloat = tag == 3;
    const bool pcmOk = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatOk = isFloat && (bits == 32 || bits == 64);
    if (!pcmOk && !floatOk) {
        return MediaError{"WAV sample format " + std::to_string(tag) + " with " + std::to_string(bits) +
                              " bits is not supported (PCM 8/16/24/32 bit or float only)",
                          12};
    }
    if (channels < 1 || channels > 8) return MediaError{"WAV file with " + std::to_string(channels) + " channels", 12};
    // Also makes blockAlign nonzero, since channels and bits have passed, so the division into
    // frames below is defined.
    if (blockAlign != channels * (bits / 8)) return MediaError{"WAV block size does not match its format", 12};
    if (rate < recordingMinRate || rate > recordingMaxRate) {
        return MediaError{"WAV sample rate " + std::to_string(rate) + " Hz is outside 8000-96000 Hz", 12};
    }
    WaveLayout layout;
    layout.rate = rate;
    PcmSource& source = layout.source;
    source.data = data.data();
    source.frames = data.size() / blockAlign;
    source.stride = blockAlign;
    source.bits = bits;
    source.isFloat = isFloat;
    // The channel with the strongest signal (largest variance).
    if (channels > 1) {
        double bestVariance = -1;
        std::size_t best = 0;
        for (int c = 0; c < channels; ++c) {
            PcmSource channel = source;
            channel.offset = static_cast<std::size_t>(c) * (bits / 8);
            double sum = 0;
            double squares = 0;
            for (std::size_t f = 0; f < channel.frames; ++f) {
                const double v = channel(f);
                sum += v;
                squares += v * v;
            }
            const double frames = static_cast<double>(std::max<std::size_t>(channel.frames, 1));
            const double mean = sum / frames;
            // Variance rather than plain power, so a channel with a large constant offset but no
            // signal does not win.
            const double variance = squares / frames - mean * mean;
            if (variance > bestVariance) {
                bestVariance = variance;
                best = channel.offset;
            }
        }
        source.offset = best;
    }
    return layout;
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
    // Best decoded first, then the preferred polarity, then time. The loop below takes files in
    // this order, so a file with two good blocks keeps out a poorer reading of the same stretch.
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
    // The order by quality has done its work; deckPolarity needs the files in time order.
    std::sort(chosen.begin(), chosen.end(),
              [](const DecodedTapeFile& a, const DecodedTapeFile& b) { return a.startSeconds < b.startSeconds; });
    return chosen;
}

// Runs the decoding twice on one set of edges: a normal recording starts its cycles on rising
// edges, an inverted one on falling edges. Both file lists then go to choosePolarities, which
// picks for each stretch of tape.
template <typename Source>
DecodedRecording decodeSource(const Source& source, uint32_t rate) {
    DecodedRecording recording;
    recording.sampleRate = rate;
    if (rate == 0) return recording;
    recording.seconds = static_cast<double>(source.size()) / rate;
    const Edges edges = findEdges(source, rate);
    DecodeOutcome normal = decodeBits(classifyCycles(edges.up, rate), rate, recording.seconds);
    DecodeOutcome inverted = decodeBits(classifyCycles(edges.down, rate), rate, recording.seconds);
    recording.inverted = inverted.score > normal.score;
    recording.files = choosePolarities(std::move(normal.files), std::move(inverted.files), recording.inverted);
    return recording;
}

// The deck's view of a recording: the edges the decoder finds (with DC
// removed, hysteresis that follows the amplitude, clicks dropped), each with
// the level behind it, in deck samples. The first half of each cycle is low,
// so port B bit 6 reads 1 for it: a cell starts with the 0-to-1 edge the
// machine's loaders wait for. Each file's span takes its own polarity. The
// 24000 Hz stream is drawn from the edges: two levels, 28 and 228.
template <typename Source>
DeckRecording deckSource(const Source& source, uint32_t rate, const std::vector<PolaritySpan>& spans) {
    DeckRecording out;
    const std::size_t size = source.size();
    if (rate == 0 || size == 0) return out;
    const Edges edges = findEdges(source, rate);
    const double scale = static_cast<double>(deckSampleRate) / rate;
    out.edges.reserve(edges.up.size() + edges.down.size());
    std::size_t u = 0, d = 0, span = 0;
    while (u < edges.up.size() || d < edges.down.size()) {
        // Merges the two lists in time order, taking the rest of one when the other runs out.
        const bool up = d >= edges.down.size() || (u < edges.up.size() && edges.up[u] < edges.down[d]);
        const double at = (up ? edges.up[u++] : edges.down[d++]) * scale;
        while (span + 1 < spans.size() && spans[span + 1].fromSeconds * deckSampleRate <= at) ++span;
        const bool inverted = !spans.empty() && spans[span].inverted;
        // A rising edge opens a cycle unless the span is inverted; the first half is low.
        const bool high = up == inverted;
        // At a change of polarity two edges can ask for the same level; only real changes are
        // kept, so high and low alternate.
        if (!out.edges.empty() && out.edges.back().high == high) continue;
        out.edges.push_back(DeckEdge{at, high});
    }
    constexpr uint8_t low = 28, high = 228;
    out.samples.assign(static_cast<std::size_t>(static_cast<double>(size) * scale), high);
    std::size_t e = 0;
    // High is the idle level before the first edge, so the first low half makes an edge.
    bool level = true;
    for (std::size_t j = 0; j < out.samples.size(); ++j) {
        // Each output sample takes the level at its middle, so an edge at 10.4 already shows in
        // sample 10 and one at 10.6 first in sample 11.
        const double middle = static_cast<double>(j) + 0.5;
        while (e < out.edges.size() && out.edges[e].at <= middle) level = out.edges[e++].high;
        out.samples[j] = level ? high : low;
    }
    return out;
}

}  // namespace

ParseResult<WaveSignal> readWaveSignal(std::span<const uint8_t> bytes) {
    const auto layout = readWaveLayout(bytes);
    if (!layout) return layout.error();
    WaveSignal signal;
    signal.sampleRate = layout->rate;
    signal.samples.resize(layout->source.size());
    for (std::size_t n = 0; n < signal.samples.size(); ++n) signal.samples[n] = layout->source(n);
    return signal;
}

DecodedRecording decodeTapeSignal(const WaveSignal& signal) {
    return decodeSource(FloatSource{signal.samples.data(), signal.samples.size()}, signal.sampleRate);
}

ParseResult<DecodedRecording> decodeTapeRecording(std::span<const uint8_t> bytes) {
    const auto layout = readWaveLayout(bytes);
    if (!layout) return layout.error();
    return decodeSource(layout->source, layout->rate);
}

std::vector<PolaritySpan> deckPolarity(const DecodedRecording& recording) {
    // A change of polarity falls in the leader before the file that needs it,
    // a second before its tape mark, or halfway when the files are closer.
    constexpr double leadSeconds = 1.0;
    // The first span starts at 0, so the list is not empty even for a recording without files.
    std::vector<PolaritySpan> spans{{0.0, recording.files.empty() ? recording.inverted : recording.files[0].inverted}};
    for (std::size_t k = 1; k < recording.files.size(); ++k) {
        const DecodedTapeFile& before = recording.files[k - 1];
        const DecodedTapeFile& file = recording.files[k];
        if (file.inverted == spans.back().inverted) continue;
        double at = file.startSeconds - leadSeconds;
        // With the previous file ending at 50.0 s and this one starting at 50.6 s, 49.6 would fall
        // inside the previous file, so the change goes to 50.3.
        if (at <= before.endSeconds) at = (before.endSeconds + file.startSeconds) / 2;
        spans.push_back(PolaritySpan{at, file.inverted});
    }
    return spans;
}

DeckRecording deckRecording(std::span<const uint8_t> wavBytes, const std::vector<PolaritySpan>& spans) {
    const auto layout = readWaveLayout(wavBytes);
    // An unreadable WAV gives an empty recording, not an error.
    if (!layout) return {};
    return deckSource(layout->source, layout->rate, spans);
}

std::vector<uint8_t> deckSamples(const WaveSignal& signal, const std::vector<PolaritySpan>& spans) {
    return deckSource(FloatSource{signal.samples.data(), signal.samples.size()}, signal.sampleRate, spans).samples;
}

std::vector<uint8_t> deckSamples(std::span<const uint8_t> wavBytes, const std::vector<PolaritySpan>& spans) {
    return deckRecording(wavBytes, spans).samples;
}

TapeSignalWriter::TapeSignalWriter(uint32_t sampleRate, double speed)
    : rate_(sampleRate), speed_(speed > 0.1 ? speed : 1.0) {}

void TapeSignalWriter::half(double seconds, float level) {
    // Time is summed unrounded and samples are added up to it, so errors do not build up: at 44100
    // Hz short half cycles of 7.35 samples come out as 8, 7, 8.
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

// Nine cycles a byte, the layout readRaw expects: the long start cycle, then the highest bit
// first. 0x80 is two long cycles and seven short ones.
void TapeSignalWriter::byte(uint8_t value) {
    cycles(true, 1);
    for (int bit = 7; bit >= 0; --bit) cycles(((value >> bit) & 1) != 0, 1);
}

void TapeSignalWriter::block(std::span<const uint8_t> bytes, bool withCopy) {
    const uint16_t sum = tapeChecksum(bytes);
    for (int copy = 0; copy < (withCopy ? 2 : 1); ++copy) {
        // This run is what readBlock looks for to find the second copy; 256 leaves room above
        // copyGapMinRun.
        if (copy == 1) cycles(false, copyGapCycles);
        for (uint8_t b : bytes) byte(b);
        byte(static_cast<uint8_t>(sum >> 8));
        byte(static_cast<uint8_t>(sum));
        // Closes the copy: its first edge ends the last checksum bit, which classifyCycles could
        // not measure without it.
        cycles(true, 1);
    }
}

void TapeSignalWriter::silence(double seconds) { half(seconds * speed_, 0.0f); }

// The order matches the search in decodeBits: leader, mark of long and short cycles, one long
// cycle, block. The two parts differ in leader length and in the 40 or 20 cycles of the mark. At
// speed 1.0 the leaders last about 3.3 and 3.7 s.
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

// samples holds one channel, which is repeated for each channel of the format. The header is the
// fixed 44-byte form with the data chunk directly behind it.
std::vector<uint8_t> writeWaveFile(std::span<const float> samples, const WaveFormat& format) {
    const int bytesPerSample = format.bits / 8;
    const uint16_t blockAlign = static_cast<uint16_t>(bytesPerSample * format.channels);
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * blockAlign);
    std::vector<uint8_t> out(44 + std::size_t{dataSize});
    std::memcpy(out.data(), "RIFF", 4);
    writeLe32(out, 4, 36 + dataSize);
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    writeLe32(out, 16, 16);
    writeLe16(out, 20, format.bits == 32 ? 3 : 1);
    writeLe16(out, 22, static_cast<uint16_t>(format.channels));
    writeLe32(out, 24, format.sampleRate);
    writeLe32(out, 28, format.sampleRate * blockAlign);
    writeLe16(out, 32, blockAlign);
    writeLe16(out, 34, static_cast<uint16_t>(format.bits));
    std::memcpy(out.data() + 36, "data", 4);
    writeLe32(out, 40, dataSize);
    std::size_t at = 44;
    for (float s : samples) {
        const float v = std::clamp(format.inverted ? -s : s, -1.0f, 1.0f);
        uint32_t word;
        switch (format.bits) {
            case 8:
                word = static_cast<uint32_t>(std::lround(128 + v * 127));
                break;
            case 16:
                word = static_cast<uint32_t>(std::lround(v * 32767));
                break;
            case 24:
                // The cast keeps the two's complement, of which the loop below writes the low
                // three bytes: -1.0 gives 01 00 80.
                word = static_cast<uint32_t>(std::lround(v * 8388607));
                break;
            default:
                std::memcpy(&word, &v, 4);
                break;
        }
        for (int c = 0; c < format.channels; ++c)
            for (int i = 0; i < bytesPerSample; ++i) out[at++] = static_cast<uint8_t>(word >> (8 * i));
    }
    return out;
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
    for (;;) {
        const auto rest = mztBytes.subspan(at);
        const auto next = parseTapeHeader(rest);
        if (!next || rest.size() < tapeHeaderSize + next->programSize) break;
        if (at > 0) writer.silence(0.5);
        writer.file(rest.first(tapeHeaderSize), rest.subspan(tapeHeaderSize, next->programSize));
        at += tapeHeaderSize + next->programSize;
    }
    writer.silence(0.1);
    // What lies behind the last complete file: 300 bytes with one file of 128 + 100 give 72.
    if (unusedBytes) *unusedBytes = mztBytes.size() - at;
    return writeWaveFile(writer.samples(), WaveFormat{});
}

// Builds names such as 03-GAME_1.mzt from index 3 and the tape name GAME/1. The index keeps files
// of the same name apart.
std::string decodedFileName(int index, const TapeHeader& header) {
    std::string name = tapeFileName(header);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool safe = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' ||
                          u == '_' || u == '.' || u == ' ' || u == '+';
        if (!safe) c = '_';
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    // A leading dot would hide the file on Unix systems.
    if (!name.empty() && name[0] == '.') name[0] = '_';
    // Tested after the trimming, since a name of only dots or spaces becomes empty there.
    if (name.empty()) name = "NONAME";
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", index);
    return prefix + name + ".mzt";
}

}  // namespace vexo
