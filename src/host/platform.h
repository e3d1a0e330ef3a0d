// The host behind one interface. The core (everything below app/ and
// hosts/) reaches the window, dialogs, sound device, timers, dynamic
// libraries and clock only through this class; hosts/qt and hosts/headless
// implement it. A machine is made on a platform (makeMachine) and reaches it
// as m.host(); a session reaches it as session.host().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/ui_commands.h"

namespace vexo {

enum class MessageIcon { none, information, warning, error, question };
// yesNoCancel: Escape and the close box answer cancel.
enum class MessageButtons { ok, okCancel, yesNo, yesNoCancel };
enum class MessageAnswer { ok, cancel, yes, no };

// One filter entry of an open-file dialog: ("Tape files", "*.mzt;*.mtw").
using FileFilter = std::pair<std::string, std::string>;

// A dialog's state, owned by the session (session/dialog_models.h). The
// platform shows the dialog of that number modally, drives the model from its
// controls, calls ok() or cancel() as the dialog ends and returns its result:
// 1 for OK, 0 for cancel.
class DialogModel {
public:
    virtual ~DialogModel() = default;
    virtual int dialogId() const = 0;  // 101 clock, 102 tape, 104 about, 105 volume, 106 option cards
    virtual void ok() = 0;
    virtual void cancel() = 0;
};

// An 8-bit mono output. Either a looping buffer, which the sound generator
// writes one half of while the other plays, or a stream, which plays the
// samples appended to it in order (silence when it runs dry) and says how
// many wait to be played.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual int bufferSize() const = 0;                                   // bytes in the loop
    virtual int playCursor() const = 0;                                   // byte offset being played now
    virtual void write(int offset, const uint8_t* data, int length) = 0;  // locked write, wraps
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setVolume(int volume) = 0;  // 0..31 as the sound generator uses it
    // A stream: the samples waiting to be played; -1 for a looping buffer.
    virtual int queuedSamples() const { return -1; }
    // A stream: plays these after what waits (a looping buffer takes none).
    virtual void append(const uint8_t* data, int length) {
        (void)data;
        (void)length;
    }
};

class Platform {
public:
    virtual ~Platform() = default;

    // Messages and dialogs; they run on the UI thread, callers on other threads block.
    virtual MessageAnswer messageBox(const std::string& caption, const std::string& text,
                                     MessageIcon icon = MessageIcon::none,
                                     MessageButtons buttons = MessageButtons::ok) = 0;
    // Returns the chosen path, or an empty string when cancelled.
    virtual std::string openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                       const std::string& defaultExtension) = 0;
    // The path to write a new file to, or an empty string when cancelled (a
    // host without dialogs cancels).
    virtual std::string saveFileDialog(const std::string& /*title*/, const std::vector<FileFilter>& /*filters*/,
                                       const std::string& /*defaultExtension*/) {
        return {};
    }
    // Runs one of the five dialogs modally on the UI thread; 1 = OK, 0 = cancel.
    // A host without dialogs cancels them.
    virtual int runDialog(DialogModel& model) {
        model.cancel();
        return 0;
    }

    // Commands to the UI thread.
    virtual void postCommand(Command command) = 0;
    virtual void sendCommand(Command command) = 0;  // blocks until the UI thread ran it
    virtual void setWindowTitle(const std::string& title) = 0;
    virtual void setMenuChecked(Command command, bool checked) = 0;
    virtual void setMenuEnabled(Command command, bool enabled) = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual void showCursor(bool show) = 0;
    // The main window: shown once at start-up; dropped files accepted or not;
    // the UI loop ends with exitCode once the session has shut down.
    virtual void showWindow() {}
    virtual void acceptDroppedFiles(bool /*accept*/) {}
    virtual void quit(int /*exitCode*/) {}
    // A passing note for the user (the window's status bar), from any thread.
    virtual void showStatusMessage(const std::string& /*text*/) {}

    // The frame: 640 x 400 8-bit pixels shown through a 256-entry colour table (0x00RRGGBB).
    virtual void showFrame(const uint8_t* pixels, const uint32_t* colourTable) = 0;
    virtual void showFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right,
                               int bottom) = 0;
    virtual void requestRepaint() = 0;

    // Sound: a looping buffer, or nullptr when no device exists.
    virtual SoundOutput* openSoundOutput(int bufferBytes, int sampleRate) = 0;
    virtual void closeSoundOutput(SoundOutput* output) = 0;

    // Time.
    virtual void sleepMs(int milliseconds) = 0;
    virtual uint64_t monotonicMs() = 0;
    // Raises the calling thread's priority where the system allows it; silent otherwise.
    virtual void raiseThreadPriority() {}

    // Dynamic libraries.
    virtual void* openLibrary(const std::string& path) = 0;
    virtual void* findSymbol(void* library, const std::string& name) = 0;
    virtual void closeLibrary(void* library) = 0;

    // Folder of the executable, ending with the path separator.
    virtual std::string programFolder() = 0;

    // Debug log (OutputDebugStringA); off unless asked for.
    virtual void debugLog(const std::string& text) = 0;
};

}  // namespace vexo
