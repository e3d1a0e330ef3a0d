// The headless platform's sound device: a virtual looping buffer whose play
// cursor is set by the runner from emulated time (setPlayCursor), so what is
// recorded does not depend on the host's speed. It plays nothing; when a WAV
// path is given, every block written while it plays is appended to a 48 kHz
// 8-bit mono WAV file as it comes, through the streamed WAV writer
// (hosts/posix/wav_stream_writer.h), completed when the device is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "host/platform.h"
#include "hosts/posix/wav_stream_writer.h"

namespace vexo {

struct MachineContext;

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
    const int size;
    mutable std::mutex mutex;
    WavStreamWriter recording;
    bool recordingWanted = false;
    uint64_t playedBytes = 0;  // the play cursor's advance while playing
    uint64_t skipBytes = 0;    // start-up sound still to be left out
    int cursor = 0;
    bool ended = false;
    bool playing = false;
};

}  // namespace vexo
