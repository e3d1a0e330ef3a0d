// The headless platform's sound device: a virtual looping buffer whose play
// cursor is set by the runner from emulated time (setPlayCursor), so what is
// recorded does not depend on the host's speed. It plays nothing; when a WAV
// path is given, every block written while it plays is appended to a 48 kHz
// 8-bit mono WAV file as it comes (nothing is kept in memory); the header's
// sizes are filled in when the device is closed. The recording stops with a
// message before the file would reach the 4 GB that its size fields can hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/platform.h"

namespace vexo {

// The most sample bytes a recording holds: the RIFF size field (data + 36) stays below 4 GiB.
constexpr uint64_t wavDataLimit = 0xFFFFFFFFull - 36 - 1;

class HeadlessSoundOutput : public SoundOutput {
public:
    // dataLimit: the most sample bytes the file takes (tests use small limits).
    HeadlessSoundOutput(int bufferBytes, int sampleRate, std::string wavPath, uint64_t dataLimit = wavDataLimit);
    ~HeadlessSoundOutput() override;

    int bufferSize() const override { return size; }
    int playCursor() const override;
    void write(int offset, const uint8_t* data, int length) override;
    void play() override;
    void stop() override;
    void setVolume(int) override {}

    // Where the virtual device plays now (0 to bufferSize-1).
    void setPlayCursor(int position);
    // Sample bytes recorded so far.
    uint64_t recordedBytes() const;
    // Completes the WAV file now (also done by the destructor); false, after a message naming the
    // path and the reason, when the file could not be opened or written.
    bool finish();
    // False once opening or writing the file failed (the message was printed).
    bool healthy() const;

private:
    bool openFile();  // caller holds mutex
    void fail(const char* what, int error);

    const int size;
    const int rate;
    const std::string path;
    const uint64_t limit;
    mutable std::mutex mutex;
    std::FILE* file = nullptr;
    uint64_t dataBytes = 0;
    int cursor = 0;
    bool playing = false;
    bool finished = false;
    bool failed = false;
    bool limitReached = false;
};

// The 44-byte header of a PCM WAV file of dataSize bytes of 8-bit mono samples at rate.
std::vector<uint8_t> wavHeader(uint32_t dataSize, int rate);
// The bytes of a whole WAV file: header, samples and the pad byte of an odd length.
std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples, int rate);

}  // namespace vexo
