// Cassette recordings (RIFF WAV) of MZ-80B/MZ-2000 tapes: decoding into tape
// files, encoding tape files into recordings, and converting a recording into
// the tape deck's 8-bit sample stream.
//
// On tape one bit is one full cycle, a high half then a low half: a short
// cycle (167 + 167 us) is a 0, a long one (333 + 333 us) a 1. A byte is a long
// start cycle and 8 bits, most significant first. A file is
//   gap of 10000 short, tape mark of 40 long + 40 short, 1 long,
//   header (128 bytes) + checksum, 1 long, 256 short, header copy + checksum, 1 long,
//   (motor stop), gap of 11000 short, tape mark of 20 long + 20 short, 1 long,
//   data + checksum, 1 long, 256 short, data copy + checksum, 1 long.
// The checksum is the count of 1 bits of the block (start bits excluded),
// 16 bits, high byte first. Some writers leave the copies out.
//
// The decoder removes DC, follows the signal's amplitude, slices it with
// hysteresis and measures cycles between edges of one direction; which
// direction opens a cycle (the polarity) is chosen for each file, as the one
// whose blocks pass their checksums. Cell widths start from the nominal values and follow
// the recording, so speed errors and drift up to about 10 % decode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/parse_result.h"
#include "formats/tape_formats.h"

namespace vexo {

inline constexpr uint32_t recordingMinRate = 8000;
inline constexpr uint32_t recordingMaxRate = 96000;
inline constexpr std::size_t recordingMaxFileSize = std::size_t{1} << 30;  // 1 GB
inline constexpr uint8_t tapeAttributeBasicText = 0x02;
// The deck's stream: 24000 samples per second is one emulated second at 4 MHz and pitch 60.
inline constexpr uint32_t deckSampleRate = 24000;

// Which copy of a block was taken.
enum class TapeCopy { none, first, second, merged };
const char* tapeCopyName(TapeCopy copy);

struct DecodedBlock {
    std::vector<uint8_t> bytes;  // without the checksum
    bool ok = false;             // passed its checksum
    TapeCopy copy = TapeCopy::none;
    double seconds = 0;  // where the block's tape mark starts
};

struct DecodedTapeFile {
    std::array<uint8_t, tapeHeaderSize> headerBytes{};
    TapeHeader header;
    DecodedBlock headerBlock;
    DecodedBlock dataBlock;  // empty when the header failed or no data block followed
    double startSeconds = 0;
    double endSeconds = 0;  // just behind the file's last block
    bool inverted = false;  // its cycles open with a falling edge
    bool ok() const { return headerBlock.ok && dataBlock.ok; }
    // The file as a .mzt: header then data.
    std::vector<uint8_t> mztBytes() const;
};

struct DecodedRecording {
    uint32_t sampleRate = 0;
    double seconds = 0;     // length of the recording
    bool inverted = false;  // most of its blocks decode with cycles opening on a falling edge
    std::vector<DecodedTapeFile> files;
};

// The samples of a WAV file: the strongest channel, as -1..1.
struct WaveSignal {
    uint32_t sampleRate = 0;
    std::vector<float> samples;
};

// True when the bytes start like a RIFF WAV file.
bool looksLikeRecording(std::span<const uint8_t> bytes);

// Reads a RIFF WAV file: PCM 8/16/24/32 bit or 32-bit float, any channel count,
// 8000..96000 Hz. Errors name what is wrong ("not a RIFF WAV file", ...).
ParseResult<WaveSignal> readWaveSignal(std::span<const uint8_t> bytes);

// Decodes every tape file of a recording. An error when the WAV cannot be read;
// a recording without tape signal gives no files.
ParseResult<DecodedRecording> decodeTapeRecording(std::span<const uint8_t> bytes);
DecodedRecording decodeTapeSignal(const WaveSignal& signal);

// Checksum of a block: the number of 1 bits.
uint16_t tapeChecksum(std::span<const uint8_t> bytes);

// Builds a tape signal, as -1..1 levels, cycle by cycle.
class TapeSignalWriter {
public:
    // speed > 1 plays faster (shorter cycles).
    explicit TapeSignalWriter(uint32_t sampleRate, double speed = 1.0);
    void cycles(bool isLong, int count);
    void byte(uint8_t value);  // start cycle and 8 bits
    void block(std::span<const uint8_t> bytes, bool withCopy);
    void silence(double seconds);
    // One whole tape file: header and data blocks, with their copies.
    void file(std::span<const uint8_t> headerBytes, std::span<const uint8_t> data);
    uint32_t sampleRate() const { return rate_; }
    const std::vector<float>& samples() const { return samples_; }

private:
    void half(double seconds, float level);
    uint32_t rate_;
    double speed_;
    double time_ = 0;  // seconds written so far
    std::vector<float> samples_;
};

struct WaveFormat {
    uint32_t sampleRate = 44100;
    int bits = 8;  // 8, 16 or 24 PCM; 32 is float
    int channels = 1;
    bool inverted = false;
};

// A WAV file of the levels (clipped to -1..1); every channel carries them.
std::vector<uint8_t> writeWaveFile(std::span<const float> samples, const WaveFormat& format);

// A standard recording of a .mzt file: 44.1 kHz, 8-bit mono, both copies.
// Complete files behind the first are recorded too; unusedBytes (when given)
// receives the count of bytes behind the last complete file.
ParseResult<std::vector<uint8_t>> encodeTapeRecording(std::span<const uint8_t> mztBytes,
                                                      std::size_t* unusedBytes = nullptr);

// The polarity of a recording from a time on.
struct PolaritySpan {
    double fromSeconds = 0;
    bool inverted = false;
};
// The spans that follow each decoded file's own polarity.
std::vector<PolaritySpan> deckPolarity(const DecodedRecording& recording);

// A change of the level the deck's head sees.
struct DeckEdge {
    double at = 0;      // in samples of deckSampleRate from the recording's start
    bool high = false;  // the level behind it: high reads 0 on port B bit 6
};

// A recording as the deck plays it: the sliced signal's edges and, drawn from
// them, an unsigned 8-bit stream at deckSampleRate (28 low, 228 high). The
// first half of each cycle is low, so port B bit 6 reads 1, then 0, in every
// cell, as on the machine.
struct DeckRecording {
    std::vector<uint8_t> samples;
    std::vector<DeckEdge> edges;
};
DeckRecording deckRecording(std::span<const uint8_t> wavBytes, const std::vector<PolaritySpan>& spans);

// A WAV file read once for both: its files decoded, and the deck's view of it
// in each file's polarity (the edges are found once).
struct TapeReading {
    DecodedRecording decoded;
    DeckRecording deck;
};
ParseResult<TapeReading> readTapeRecording(std::span<const uint8_t> wavBytes);
// The stream alone, from a signal or from the bytes of a WAV file (empty when they are not one).
std::vector<uint8_t> deckSamples(const WaveSignal& signal, const std::vector<PolaritySpan>& spans);
std::vector<uint8_t> deckSamples(std::span<const uint8_t> wavBytes, const std::vector<PolaritySpan>& spans);

// A file name for a decoded file: "01-NAME.mzt", characters unsafe in file names replaced by '_'.
std::string decodedFileName(int index, const TapeHeader& header);

}  // namespace vexo
