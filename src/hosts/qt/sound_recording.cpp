/*
 * Copies sound blocks into a WAV file while a recording runs. The one writer is shared between the
 * UI thread, which installs and removes it, and the thread that delivers blocks, so writerMutex
 * guards the pointer. A non-null writer is what "recording" means. start and stop open and finish
 * files outside the lock, so slow file work there does not hold up the sound.
 */
#include "hosts/qt/sound_recording.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <memory>
#include <mutex>

#include "hosts/posix/wav_stream_writer.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/status_bar.h"

namespace vexo {

namespace {

constexpr int recordingMessageMs = 5000;

std::mutex writerMutex;
std::unique_ptr<WavStreamWriter> writer;  // guarded by writerMutex

}  // namespace

// Drops the block when no recording runs. Appending under the lock means stop cannot take the
// writer away halfway through a block.
void recordSoundBlock(const uint8_t* data, int length) {
    std::lock_guard lock(writerMutex);
    if (writer && length > 0) writer->append(data, static_cast<std::size_t>(length));
}

SoundRecording::SoundRecording(MainWindow& w, StatusBar& s) : QObject(&w), window(w), status(s) {
    if (QMenu* view = window.popupAt(viewPopup)) {
        view->addSeparator();
        startItem = view->addAction(tx("Record Sound..."));
        startItem->setObjectName("recordSound");
        connect(startItem, &QAction::triggered, this, [this] {
            window.releaseHeldKeys();
            const QString path =
                QFileDialog::getSaveFileName(&window, tx("Record Sound"), QString(), tx("Sound (*.wav)"));
            // The suffix is compared without case: "a.WAV" stays, "a" becomes "a.wav".
            if (!path.isEmpty()) start(path.endsWith(".wav", Qt::CaseInsensitive) ? path : path + ".wav");
        });
        stopItem = view->addAction(tx("Stop Recording Sound"));
        stopItem->setObjectName("stopRecordingSound");
        stopItem->setEnabled(false);
        connect(stopItem, &QAction::triggered, this, [this] { stop(); });
    }
}

SoundRecording::~SoundRecording() {
    // The window's menus and status bar may be gone already: only the file is completed.
    std::lock_guard lock(writerMutex);
    if (writer) writer->finish();
    // Leaves the pointer null, so a block that arrives later is dropped.
    writer.reset();
}

bool SoundRecording::start(const QString& path) {
    // Completes a running recording first, even if the new file then fails to open.
    stop();
    auto next = std::make_unique<WavStreamWriter>(path.toStdString(), sampleRate);
    if (!next->open()) {
        status.showMessage(tx("Cannot record into %1").arg(path), recordingMessageMs);
        return false;
    }
    {
        std::lock_guard lock(writerMutex);
        writer = std::move(next);
    }
    if (startItem) startItem->setEnabled(false);
    if (stopItem) stopItem->setEnabled(true);
    status.showMessage(tx("Recording the sound into %1").arg(path), recordingMessageMs);
    return true;
}

bool SoundRecording::stop() {
    std::unique_ptr<WavStreamWriter> done;
    {
        // The move leaves writer null, so no further block can reach the file while it is being
        // finished.
        std::lock_guard lock(writerMutex);
        done = std::move(writer);
    }
    if (startItem) startItem->setEnabled(true);
    if (stopItem) stopItem->setEnabled(false);
    // Stopping with nothing running counts as success, which lets start call this unconditionally.
    if (!done) return true;
    const bool ok = done->finish();
    status.showMessage(ok ? tx("Sound recorded into %1").arg(QString::fromStdString(done->path()))
                          : tx("The sound could not be written to %1").arg(QString::fromStdString(done->path())),
                       recordingMessageMs);
    return ok;
}

bool SoundRecording::recording() const {
    std::lock_guard lock(writerMutex);
    return writer != nullptr;
}

}  // namespace vexo
