// WAV files of recordings: the layout reader (any PCM or float format, the
// strongest channel) and the writer of levels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "formats/tape_recording.h"
#include "formats/tape_signal.h"

namespace vexo {

using namespace tape_signal;

namespace {

// The bounds test comes first, so an offset near or past the end gives false and nothing is read.
// Exactly four bytes are compared, which is why short ids carry a blank, as in "fmt ".
bool hasId(std::span<const uint8_t> bytes, std::size_t offset, const char* id) {
    return offset + 4 <= bytes.size() && std::memcmp(bytes.data() + offset, id, 4) == 0;
}

}  // namespace

// Decodes one little-endian sample to a level from -1 to 1. The caller vouches for the width and
// for bits / 8 readable bytes at p: any float width but 32 is read as eight bytes, any integer
// width but 8, 16 and 24 as four.
float tape_signal::sampleAt(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            float f;
            const uint32_t u = readLe32(std::span<const uint8_t>(p, 4), 0);
            std::memcpy(&f, &u, 4);
            // std::clamp would pass a NaN on, and one NaN spoils every sum taken over the samples,
            // so it counts as silence, as an infinity does.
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
            // Eight-bit WAV samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives
            // about 0.992.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
        case 24: {
            // The bytes fill the top of the word, so the sample's sign bit lands in bit 31 and
            // needs no extension: 00 00 80 becomes 0x80000000, which divides to -1.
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

bool looksLikeRecording(std::span<const uint8_t> bytes) { return hasId(bytes, 0, "RIFF"); }

// Gathers the format and the place of the samples in one pass over the chunks and checks them
// together afterwards, so the two chunks may come in either order. The layout points into bytes,
// which must outlive it.
ParseResult<WaveLayout> tape_signal::readWaveLayout(std::span<const uint8_t> bytes) {
    if (!hasId(bytes, 0, "RIFF") || !hasId(bytes, 8, "WAVE")) return MediaError{"not a RIFF WAV file", 0};
    bool haveFormat = false;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    std::span<const uint8_t> data;
    bool haveData = false;
    // Kept in 64 bits so that adding a chunk length near 4 GiB cannot wrap and send the walk
    // backwards.
    uint64_t pos = 12;
    while (pos + 8 <= bytes.size()) {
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
            // The extensible format holds its real tag in the first two bytes of the field at
            // offset 24, hence the 26 bytes.
            if (tag == 0xFFFE && length >= 26) tag = readLe16(f, 24);
            haveFormat = true;
        } else if (hasId(bytes, static_cast<std::size_t>(pos), "data") && !haveData) {
            // A truncated file keeps the samples that are there.
            data = bytes.subspan(static_cast<std::size_t>(body),
                                 static_cast<std::size_t>(std::min<uint64_t>(length, available)));
            haveData = true;
        }
        // An odd chunk is followed by a pad byte: 5 bytes at offset 20 put the next header at 26.
        // A length beyond the end ends the loop.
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
    // Together with the checks above this keeps blockAlign above zero for the division below. Two
    // 16-bit channels need 4.
    if (blockAlign != channels * (bits / 8)) return MediaError{"WAV block size does not match its format", 12};
    if (rate < recordingMinRate || rate > recordingMaxRate) {
        return MediaError{"WAV sample rate " + std::to_string(rate) + " Hz is outside 8000-96000 Hz", 12};
    }
    WaveLayout layout;
    layout.rate = rate;
    PcmSource& source = layout.source;
    source.data = data.data();
    // An incomplete last frame is dropped: 10 bytes in frames of 4 make 2.
    source.frames = data.size() / blockAlign;
    source.stride = blockAlign;
    source.bits = bits;
    source.isFloat = isFloat;
    // The channel with the strongest signal (largest variance).
    if (channels > 1) {
        // Below any variance, so channel 0 is taken first even without frames. A tie keeps the
        // lower channel.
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
            // Subtracting the squared mean cancels a constant offset: levels 0.5 and 0.5 give 0,
            // while 0.5 and -0.5 give 0.25.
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

ParseResult<WaveSignal> readWaveSignal(std::span<const uint8_t> bytes) {
    const auto layout = readWaveLayout(bytes);
    if (!layout) return layout.error();
    WaveSignal signal;
    signal.sampleRate = layout->rate;
    signal.samples.resize(layout->source.size());
    for (std::size_t n = 0; n < signal.samples.size(); ++n) signal.samples[n] = layout->source(n);
    return signal;
}

// Writes each level to all channels behind a 44-byte header. Widths of 8, 16 and 24 bits become
// integers, and 32 bits stores the float itself.
std::vector<uint8_t> writeWaveFile(std::span<const float> samples, const WaveFormat& format) {
    const int bytesPerSample = format.bits / 8;
    const uint16_t blockAlign = static_cast<uint16_t>(bytesPerSample * format.channels);
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * blockAlign);
    std::vector<uint8_t> out(44 + std::size_t{dataSize});
    std::memcpy(out.data(), "RIFF", 4);
    // The RIFF length leaves out its own first 8 bytes: 44 - 8 = 36.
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
                // Scaling by 127 keeps full scale inside a byte: -1 gives 1 and 1 gives 255.
                word = static_cast<uint32_t>(std::lround(128 + v * 127));
                break;
            case 16:
                word = static_cast<uint32_t>(std::lround(v * 32767));
                break;
            case 24:
                word = static_cast<uint32_t>(std::lround(v * 8388607));
                break;
            default:
                std::memcpy(&word, &v, 4);
                break;
        }
        // Low byte first: -1 at 16 bits is the word 0xFFFF8001, stored as 01 80.
        for (int c = 0; c < format.channels; ++c)
            for (int i = 0; i < bytesPerSample; ++i) out[at++] = static_cast<uint8_t>(word >> (8 * i));
    }
    return out;
}

}  // namespace vexo
