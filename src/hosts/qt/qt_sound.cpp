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

// The sink's own buffer: what it has pulled from the stream plays for at
// most this long. The sink pulls on the UI thread, so the buffer carries the
// sound over a UI thread that a loaded host runs late. It must hold several
// of the backend's 20 ms periods: with 40 ms the PulseAudio backend pulls
// one period and never asks again.
constexpr int sinkBufferMs = 200;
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

SampleStreamDevice::SampleStreamDevice(int capacity) : capacity_(std::max(capacity, 1)) {}

int SampleStreamDevice::queued() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(samples.size());
}

void SampleStreamDevice::append(const uint8_t* data, int length) {
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), data, data + length);
    if (samples.size() > static_cast<size_t>(capacity_))
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() - capacity_));
}

qint64 SampleStreamDevice::readData(char* data, qint64 maxSize) {
    std::lock_guard lock(mutex);
    const auto taken = static_cast<qint64>(std::min<size_t>(samples.size(), static_cast<size_t>(maxSize)));
    std::copy(samples.begin(), samples.begin() + taken, data);
    samples.erase(samples.begin(), samples.begin() + taken);
    // A stream that ran dry plays silence: the sink never stops for want of samples.
    std::memset(data + taken, silence, static_cast<size_t>(maxSize - taken));
    read_.fetch_add(static_cast<uint64_t>(maxSize));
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
    // QIODevice's own buffer, filling it with silence while the stream is dry.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

QtSoundOutput::~QtSoundOutput() {
    QAudioSink* s = sink.release();
    onSinkThread([s] {
        s->stop();
        delete s;
    });
}

void QtSoundOutput::write(int, const uint8_t* data, int length) { append(data, length); }

void QtSoundOutput::append(const uint8_t* data, int length) {
    device.append(data, length);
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
