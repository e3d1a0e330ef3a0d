// The desktop platform: the main window, dialogs and message boxes on the Qt
// UI thread and sound through QAudioSink; clock, timers, libraries, program
// folder and debug log come from PosixHost.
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

#include "hosts/posix/posix_host.h"

namespace vexo {

class CharacterKeyboard;
class DesktopExtras;
class HostSession;
class MainWindow;
class ScreenMessage;
class SoundRecording;
class StateMenu;
class TapeControls;
class TextTyping;
class WindowFeatures;

class QtPlatform : public PosixHost {
public:
    // The platform comes first, the window after the session it shows:
    // the machine is made on the platform, and the window's menus read the
    // session as they are built.
    QtPlatform();
    ~QtPlatform() override;
    // Builds the main window and its parts on the host session made on this
    // platform; the window and the platform's posts act on that session from then on.
    void buildWindow(HostSession& parts);
    // Takes the window down while the session still stands.
    void destroyWindow();

    // The session the window shows (once built).
    HostSession& parts() { return *hostParts.load(); }
    MainWindow& window() { return *mainWindow; }
    // Status bar, recent files, turbo, screenshots, dialog folders and settings.
    WindowFeatures& features() { return *windowFeatures; }
    // Tape > Eject, Rewind, BASIC Interpreter..., and the typing that starts a BASIC tape.
    TapeControls& tape() { return *tapeControls; }
    // The State menu's slots, quick save and load, undo.
    StateMenu& states() { return *stateMenu; }
    // Messages over the picture (every status-bar message shows there too).
    ScreenMessage& screenMessage() { return *onScreen; }
    // Edit > Paste Text, FILE > Type Text File..., Edit > Stop Typing.
    TextTyping& typing() { return *textTyping; }
    // View > Full Screen and Scanlines, DISK > New Disk Image... and Write Protect, the title's medium.
    DesktopExtras& extras() { return *desktopExtras; }
    // KEY > Character Keyboard and Typed Key Hold.
    CharacterKeyboard& characterKeys() { return *characterKeyboard; }
    // View > Record Sound... and Stop Recording Sound.
    SoundRecording& soundRecording() { return *recordingSound; }

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;
    std::string openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override;
    std::string saveFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override;
    int runDialog(DialogModel& model) override;

    void postCommand(Command command) override;
    void sendCommand(Command command) override;
    void setWindowTitle(const std::string& title) override;
    void showStatusMessage(const std::string& text) override;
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

    // The Qt form of a filter pair list: "text (patterns)" entries.
    static QStringList nameFilters(const std::vector<FileFilter>& filters);

private:
    // Runs f on the UI thread: at once there, otherwise waiting for it / without waiting.
    void onUiThreadWait(const std::function<void()>& f);
    void onUiThreadLater(std::function<void()> f);

    std::atomic<HostSession*> hostParts{nullptr};  // read by posts from the machine's thread
    std::unique_ptr<MainWindow> mainWindow;
    WindowFeatures* windowFeatures = nullptr;        // owned by the window
    TapeControls* tapeControls = nullptr;            // owned by the window
    ScreenMessage* onScreen = nullptr;               // owned by the frame view
    StateMenu* stateMenu = nullptr;                  // owned by the window
    TextTyping* textTyping = nullptr;                // owned by the window
    DesktopExtras* desktopExtras = nullptr;          // owned by the window
    CharacterKeyboard* characterKeyboard = nullptr;  // owned by the window
    SoundRecording* recordingSound = nullptr;        // owned by the window
};

}  // namespace vexo
