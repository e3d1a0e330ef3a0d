// The sound output: a stream of 8-bit mono samples played by a QAudioSink
// that pulls from it. The machine's loop appends what its steps made and
// paces itself by what waits (queuedSamples); writes and reads share one mutex.
#pragma once

#include <QIODevice>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/platform.h"

class QAudioSink;

namespace vexo {

struct MachineContext;

// The stream the sink reads: the samples appended, in order, then silence
// while none wait. It holds at most its capacity: past that the oldest go.
class SampleStreamDevice : public QIODevice {
public:
    explicit SampleStreamDevice(int capacity);
    int capacity() const { return capacity_; }
    // Samples waiting to be read.
    int queued() const;
    // Samples read so far (silence included), wrapped at the capacity.
    int readPosition() const { return static_cast<int>(read_.load() % static_cast<uint64_t>(capacity_)); }
    void append(const uint8_t* data, int length);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return capacity_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const int capacity_;
    mutable std::mutex mutex;
    std::deque<uint8_t> samples;  // guarded by mutex
    std::atomic<uint64_t> read_{0};
};

class QtSoundOutput : public SoundOutput {
public:
    // Opens the default output device; nullptr when there is none or it cannot
    // play 8-bit mono at sampleRate. Call on the UI thread.
    static QtSoundOutput* open(int bufferBytes, int sampleRate);
    ~QtSoundOutput() override;

    int bufferSize() const override { return device.capacity(); }
    int playCursor() const override { return device.readPosition(); }
    // A stream has no offsets: a write plays after what waits, as append does.
    void write(int offset, const uint8_t* data, int length) override;
    int queuedSamples() const override { return device.queued(); }
    // Each block also goes to View > Record Sound... while it records.
    void append(const uint8_t* data, int length) override;
    void play() override;
    void stop() override;
    void setVolume(int volume) override;

private:
    QtSoundOutput(int bufferBytes, QAudioSink* sink);
    SampleStreamDevice device;
    std::unique_ptr<QAudioSink> sink;
    bool playing = false;
};

}  // namespace vexo
