#include "hosts/qt/qt_sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <functional>

#include "hosts/qt/sound_recording.h"
#include "hosts/qt/ui_thread_calls.h"

namespace vexo {

namespace {

// The sink's own buffer. The read position runs ahead of the ear by at most
// this much, and the feed writes each half 100 to 200 ms ahead of the read
// position. It must still hold several of the backend's 20 ms periods: with
// 40 ms the PulseAudio backend pulls one period and never asks again.
constexpr int sinkBufferMs = 100;
constexpr uint8_t silence = 0x80;

// Runs f on the UI thread, where the sink lives, waiting for it.
void onSinkThread(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        f();
    else
        waitOnUiThread(app, f);
}

}  // namespace

LoopingSampleDevice::LoopingSampleDevice(int bufferBytes)
    : buffer(static_cast<size_t>(std::max(bufferBytes, 1)), silence) {}

void LoopingSampleDevice::store(int offset, const uint8_t* data, int length) {
    std::lock_guard lock(mutex);
    const int n = loopSize();
    int at = ((offset % n) + n) % n;
    for (int done = 0; done < length;) {
        const int chunk = std::min(length - done, n - at);
        std::memcpy(buffer.data() + at, data + done, static_cast<size_t>(chunk));
        done += chunk;
        at = (at + chunk) % n;
    }
}

qint64 LoopingSampleDevice::readData(char* data, qint64 maxSize) {
    std::lock_guard lock(mutex);
    const int n = loopSize();
    int at = cursor.load();
    for (qint64 done = 0; done < maxSize;) {
        const int chunk = static_cast<int>(std::min<qint64>(maxSize - done, n - at));
        std::memcpy(data + done, buffer.data() + at, static_cast<size_t>(chunk));
        done += chunk;
        at = (at + chunk) % n;
    }
    cursor.store(at);
    return maxSize;
}

QtSoundOutput* QtSoundOutput::open(int bufferBytes, int sampleRate) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::UInt8);
    if (!device.isFormatSupported(format)) return nullptr;
    auto* sink = new QAudioSink(device, format);
    sink->setBufferSize(sampleRate * sinkBufferMs / 1000);
    return new QtSoundOutput(bufferBytes, sink);
}

QtSoundOutput::QtSoundOutput(int bufferBytes, QAudioSink* s) : device(bufferBytes), sink(s) {
    // Unbuffered: a buffered device would read 16 KB (340 ms) ahead into
    // QIODevice's own buffer, so the cursor would jump past the half the feed
    // is about to write and the sink would play what it read before.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

QtSoundOutput::~QtSoundOutput() {
    QAudioSink* s = sink.release();
    onSinkThread([s] {
        s->stop();
        delete s;
    });
}

void QtSoundOutput::write(int offset, const uint8_t* data, int length) {
    device.store(offset, data, length);
    recordSoundBlock(data, length);
}

void QtSoundOutput::play() {
    onSinkThread([this] {
        if (playing) return;
        sink->start(&device);
        playing = true;
    });
}

void QtSoundOutput::stop() {
    onSinkThread([this] {
        if (!playing) return;
        sink->stop();
        playing = false;
    });
}

void QtSoundOutput::setVolume(int volume) {
    const double level = std::clamp(volume, 0, 31) / 31.0;
    onSinkThread([this, level] { sink->setVolume(level); });
}

}  // namespace vexo
