// View > "Record Sound..." writes the sound to a WAV file (48 kHz 8-bit mono,
// the same streamed writer as --record-wav) from now until View > "Stop
// Recording Sound": every block the sound generator hands the output is
// appended as it comes. Needs a sound device (without one nothing is made to
// record). Items on the UI thread; blocks arrive from the sound timer thread.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QAction;

namespace vexo {

struct MachineContext;

class MainWindow;
class StatusBar;

// Called by the sound output with each block it is given (any thread).
void recordSoundBlock(const uint8_t* data, int length);

class SoundRecording : public QObject {
public:
    static constexpr int sampleRate = 48000;

    SoundRecording(MainWindow& window, StatusBar& status);
    ~SoundRecording() override;

    bool start(const QString& path);
    // Completes the file; false when it could not be written.
    bool stop();
    bool recording() const;

private:
    MainWindow& window;
    StatusBar& status;
    QAction* startItem = nullptr;
    QAction* stopItem = nullptr;
};

}  // namespace vexo
