// The headless platform's sound device: a virtual looping buffer whose play
// cursor is set by the runner from emulated time (setPlayCursor), so what is
// recorded does not depend on the host's speed. It plays nothing; when a WAV
// path is given, every block written while it plays is appended to a 48 kHz
// 8-bit mono WAV file as it comes (nothing is kept in memory). The header's
// sizes are brought up to date after every second of sound, so a run killed
// at any point leaves a playable file, and completed when the device is
// closed. The recording stops with a message before the file would reach the
// 4 GB that its size fields can hold.
//
// An existing file is recorded over through a temporary file beside it that
// takes its place at the end, so a failed recording keeps the old one; a
// device or a pipe is written as it is; a read-only file is refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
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
    // The run begins: the sound played so far (start-up) is left out of the recording.
    void startRun();
    // Ends the recording at `total` sample bytes since startRun: recorded
    // sound beyond them is dropped, and what is missing is taken from the
    // end of `pending`, the samples made since the last block was written
    // (silence before them). Later writes are not recorded.
    void endRun(std::span<const uint8_t> pending, uint64_t total);
    // Completes the WAV file now (also done by the destructor); false, after a message naming the
    // path and the reason, when the file could not be opened or written.
    bool finish();
    // False once opening or writing the file failed (the message was printed).
    bool healthy() const;

private:
    bool openFile();  // caller holds mutex
    void fail(const char* what, int error);
    void fail(const char* reason);
    void writeHeader();  // caller holds mutex; the file position is kept

    const int size;
    const int rate;
    const std::string path;
    const uint64_t limit;
    mutable std::mutex mutex;
    std::FILE* file = nullptr;
    std::string recordPath;  // the file being written: path itself, or a temporary file beside it
    bool seekable = false;   // a regular file: the header can be brought up to date
    uint64_t dataBytes = 0;
    uint64_t playedBytes = 0;  // the play cursor's advance while playing
    uint64_t skipBytes = 0;    // start-up sound still to be left out
    int cursor = 0;
    bool ended = false;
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
