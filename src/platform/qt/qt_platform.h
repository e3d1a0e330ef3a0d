// The desktop platform: the main window, dialogs and message boxes on the Qt
// UI thread, sound through QAudioSink, a 10 ms timer thread, dlopen, and the
// program folder from /proc/self/exe.
//
// Calls may come from any thread. Window state (title, menu marks, full
// screen, cursor) is handed to the UI thread without waiting; message boxes,
// file dialogs and the five dialogs run on the UI thread while a caller on
// another thread waits for the answer. Needs a QApplication; construct on the
// UI thread.
#pragma once

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/platform.h"

namespace vexo {

class MainWindow;

class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    MainWindow& window() { return *mainWindow; }
    void setDebugLog(bool on) { debugLogOn.store(on); }

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;
    std::string openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override;
    int runDialog(DialogModel& model) override;

    void postCommand(int command) override;
    void sendCommand(int command) override;
    void setWindowTitle(const std::string& title) override;
    void setMenuChecked(int command, bool checked) override;
    void setMenuEnabled(int command, bool enabled) override;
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

    void sleepMs(int milliseconds) override;
    uint64_t monotonicMs() override;
    void startTimers(std::function<void()> tick) override;
    void stopTimers() override;
    void raiseThreadPriority() override;

    void* openLibrary(const std::string& path) override;
    void* findSymbol(void* library, const std::string& name) override;
    void closeLibrary(void* library) override;

    std::string programFolder() override;
    void debugLog(const std::string& text) override;

    // The Qt form of a filter pair list: "text (patterns)" entries.
    static QStringList nameFilters(const std::vector<FileFilter>& filters);

private:
    // Runs f on the UI thread: at once there, otherwise waiting for it / without waiting.
    void onUiThreadWait(const std::function<void()>& f);
    void onUiThreadLater(std::function<void()> f);

    std::unique_ptr<MainWindow> mainWindow;
    std::atomic<bool> debugLogOn{false};
    std::thread timerThread;
    std::atomic<bool> timersRunning{false};
};

}  // namespace vexo
