// The platform without window or sound device: tests, automation and CI.
//
// Message boxes print "caption: text" on stderr and take the default answer
// (OK; No for Yes/No questions, unless the runner set the answer of the disk
// write-back question); file dialogs answer cancelled; the five dialogs end
// with their default button, OK. The frame is kept in memory; title, menu
// marks, full screen and cursor are shown nowhere. Commands go to the
// session's UI queue, which the runner drains between the loop's slices.
// Sound exists only as a virtual device recording to a WAV file when a path
// is given; the runner feeds it on emulated time. Clock, libraries, program
// folder and debug log come from PosixHost.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/posix/posix_host.h"

namespace vexo {

class HeadlessSoundOutput;
class UiQueue;

class HeadlessPlatform : public PosixHost {
public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    // The session's UI queue, where commands, repaints and the quit go; set
    // once the session is made on this platform, before anything posts.
    void setUiQueue(UiQueue& queue) { uiQueue.store(&queue); }

    // Option: the WAV file sound is recorded to (empty: no sound device).
    void setRecordWav(const std::string& path) { wavPath = path; }
    // Yes/No questions are answered quietly with this answer (the runner reports what it did).
    void answerQuestionsQuietly(MessageAnswer answer) { quietAnswer.store(static_cast<int>(answer) + 1); }

    // Message boxes with one of these captions are counted (set before start-up).
    void countMessagesCaptioned(std::vector<std::string> captions) { countedCaptions = std::move(captions); }
    // Counted message boxes other than questions shown so far.
    int messagesShown() const { return messages.load(); }
    // The sound device while it is open (nullptr otherwise).
    HeadlessSoundOutput* soundOutput() const;
    // False once the WAV file could not be opened or written.
    bool soundRecordingHealthy() const { return !soundFailed.load(); }

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;
    std::string openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override;
    int runDialog(DialogModel& model) override;

    // The session's 10 ms tick is kept, not run on a timer: the runner calls
    // its parts on emulated time.

    void postCommand(Command command) override;
    void sendCommand(Command command) override;
    void setWindowTitle(const std::string& title) override;
    void setMenuChecked(Command command, bool checked) override;
    void setMenuEnabled(Command command, bool enabled) override;
    void setFullScreen(bool on) override;
    void showCursor(bool show) override;
    void showWindow() override;
    void acceptDroppedFiles(bool accept) override;
    void quit(int exitCode) override;

    void showFrame(const uint8_t* pixels, const uint32_t* colourTable) override;
    void showFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right,
                       int bottom) override;
    void requestRepaint() override;

    SoundOutput* openSoundOutput(int bufferBytes, int sampleRate) override;
    void closeSoundOutput(SoundOutput* output) override;

    // What a window would show: the kept frame and its colour table.
    std::vector<uint8_t> framePixels() const;
    std::array<uint32_t, 256> frameColours() const;

private:
    mutable std::mutex mutex;
    std::vector<uint8_t> frame;
    std::array<uint32_t, 256> colours{};
    std::string wavPath;
    HeadlessSoundOutput* sound = nullptr;
    std::vector<std::string> countedCaptions;
    std::atomic<int> messages{0};
    std::atomic<int> quietAnswer{0};  // 0: none, else MessageAnswer + 1
    std::atomic<bool> soundFailed{false};
    std::atomic<UiQueue*> uiQueue{nullptr};
};

}  // namespace vexo
