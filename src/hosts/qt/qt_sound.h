// The sound output: a looping buffer of 8-bit mono samples played by a
// QAudioSink that pulls from it. The play cursor is the read position of the
// device the sink pulls from, which the sink advances in steps of its 20 ms
// periods; writes and reads share one mutex.
#pragma once

#include <QIODevice>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/platform.h"

class QAudioSink;

namespace vexo {

struct MachineContext;

// The loop the sink reads: never ends, wraps at the buffer's size.
class LoopingSampleDevice : public QIODevice {
public:
    explicit LoopingSampleDevice(int bufferBytes);
    int loopSize() const { return static_cast<int>(buffer.size()); }
    // Offset of the next byte the sink reads.
    int readPosition() const { return cursor.load(); }
    void store(int offset, const uint8_t* data, int length);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return loopSize() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable std::mutex mutex;
    std::vector<uint8_t> buffer;
    std::atomic<int> cursor{0};
};

class QtSoundOutput : public SoundOutput {
public:
    // Opens the default output device; nullptr when there is none or it cannot
    // play 8-bit mono at sampleRate. Call on the UI thread.
    static QtSoundOutput* open(int bufferBytes, int sampleRate);
    ~QtSoundOutput() override;

    int bufferSize() const override { return device.loopSize(); }
    int playCursor() const override { return device.readPosition(); }
    // Each block also goes to View > Record Sound... while it records.
    void write(int offset, const uint8_t* data, int length) override;
    void play() override;
    void stop() override;
    void setVolume(int volume) override;

private:
    QtSoundOutput(int bufferBytes, QAudioSink* sink);
    LoopingSampleDevice device;
    std::unique_ptr<QAudioSink> sink;
    bool playing = false;
};

}  // namespace vexo
