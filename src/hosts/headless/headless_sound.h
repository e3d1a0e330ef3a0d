// The headless platform's sound device: a virtual looping buffer whose play
// cursor advances at the sample rate in wall time. It plays nothing; when a
// WAV path is given, every block written while it plays is appended to a
// 48 kHz 8-bit mono WAV file written when the device is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/platform.h"

namespace vexo {

class HeadlessSoundOutput : public SoundOutput {
public:
    HeadlessSoundOutput(int bufferBytes, int sampleRate, std::string wavPath);
    ~HeadlessSoundOutput() override;

    int bufferSize() const override { return size; }
    int playCursor() const override;
    void write(int offset, const uint8_t* data, int length) override;
    void play() override;
    void stop() override;
    void setVolume(int) override {}

    // The samples recorded so far (tests).
    std::vector<uint8_t> recorded() const;
    // Writes the WAV file now (also done by the destructor); false when it cannot be written.
    bool finish();

private:
    const int size;
    const int rate;
    const std::string path;
    mutable std::mutex mutex;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> samples;
    bool playing = false;
    bool finished = false;
    std::chrono::steady_clock::time_point started;
};

// The bytes of a 48 kHz-style PCM WAV file: 8-bit mono samples at rate.
std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples, int rate);

}  // namespace vexo
