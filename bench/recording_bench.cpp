// recording-bench: wall time of decoding a 5-minute cassette recording
// (44.1 kHz; 8-bit mono, as the encoder writes, and 16-bit stereo), from the
// WAV bytes to the tape files, and of converting it into the deck's stream.
// Each run and the median are printed in seconds.
// Usage: recording-bench [runs]   (default 5). Exits 1 when a file decodes wrong.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "formats/tape_recording.h"

namespace {

using namespace vexo;

// Files of 4 KB until the recording lasts 5 minutes.
std::vector<float> fiveMinutes(std::vector<std::vector<uint8_t>>& files) {
    TapeSignalWriter w(44100);
    uint32_t x = 1;
    while (w.samples().size() < 300u * 44100) {
        std::vector<uint8_t> mzt(tapeHeaderSize + 4096);
        mzt[0] = 0x01;
        std::fill(mzt.begin() + 1, mzt.begin() + 18, 0x0D);
        mzt[1] = static_cast<uint8_t>('A' + files.size());
        mzt[0x13] = 0x10;  // size 0x1000
        for (std::size_t i = tapeHeaderSize; i < mzt.size(); ++i) {
            x = x * 1103515245 + 12345;
            mzt[i] = static_cast<uint8_t>(x >> 16);
        }
        w.file(std::span<const uint8_t>(mzt).first(tapeHeaderSize),
               std::span<const uint8_t>(mzt).subspan(tapeHeaderSize));
        w.silence(0.5);
        files.push_back(std::move(mzt));
    }
    return w.samples();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::vector<uint8_t>> files;
    const std::vector<float> signal = fiveMinutes(files);
    std::printf("recording: %.1f s, %zu files\n", signal.size() / 44100.0, files.size());
    const WaveFormat formats[] = {{44100, 8, 1, false}, {44100, 16, 2, false}};
    for (const WaveFormat& format : formats) {
        const std::vector<uint8_t> wav = writeWaveFile(signal, format);
        std::vector<double> decodeTimes;
        std::vector<double> deckTimes;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            const auto decoded = decodeTapeRecording(wav);
            const auto t1 = std::chrono::steady_clock::now();
            if (!decoded || decoded->files.size() != files.size()) {
                std::fprintf(stderr, "decode failed\n");
                return 1;
            }
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (decoded->files[i].mztBytes() != files[i]) {
                    std::fprintf(stderr, "file %zu decoded wrong\n", i + 1);
                    return 1;
                }
            }
            const auto t2 = std::chrono::steady_clock::now();
            const auto deck = deckSamples(std::span<const uint8_t>(wav), deckPolarity(*decoded));
            const auto t3 = std::chrono::steady_clock::now();
            decodeTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
            deckTimes.push_back(std::chrono::duration<double>(t3 - t2).count());
            std::printf("%d-bit %s run %d: decode %.3f s, deck conversion %.3f s (%zu samples)\n", format.bits,
                        format.channels == 1 ? "mono" : "stereo", r + 1, decodeTimes.back(), deckTimes.back(),
                        deck.size());
        }
        std::printf("%d-bit %s median: decode %.3f s, deck conversion %.3f s\n", format.bits,
                    format.channels == 1 ? "mono" : "stereo", median(decodeTimes), median(deckTimes));
    }
    return 0;
}
