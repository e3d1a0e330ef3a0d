// Typing listings in: Edit > "Paste Text" types the clipboard and FILE >
// "Type Text File..." a text file (UTF-8 or Shift-JIS) on the emulated
// keyboard at the machine's own pace (the machine loop's KeyTyper, which
// types in emulated time), with the progress in the status bar and Edit >
// "Stop Typing" to stop. And out: Edit > "Copy Screen Text" copies the text
// screen. UI thread only, inside the machine's gate.
#pragma once

#include <QObject>
#include <QString>

#include "session/emulation_loop.h"
#include "session/key_typer.h"

class QAction;
class QLabel;
class QTimer;

namespace vexo {

struct MachineContext;

class MainWindow;
class StatusBar;

class TextTyping : public QObject {
public:
    // loop: the machine's loop, whose typer types and whose screen is copied.
    TextTyping(MainWindow& window, StatusBar& status, EmulationLoop& loop);

    // Starts typing text (after what is being typed); false when nothing in it can be typed.
    bool type(const QString& text);
    // The same with the text's bytes (UTF-8 or Shift-JIS).
    bool typeBytes(const std::string& text);
    void pasteClipboard();
    void typeFile();
    void stop();
    bool busy() const { return keys.busy(); }
    // Shows the typing's progress (the timer's work).
    void showProgress();
    // How long each typed key is held and the gap after it (KeyTyper::setKeyTiming).
    void setKeyTiming(double hold, double gap) { keys.setKeyTiming(hold, gap); }
    // Edit > "Copy Screen Text": the 25 text rows, as --text writes them, on the clipboard.
    void copyScreenText();

private:
    MainWindow& window;
    StatusBar& status;
    EmulationLoop& loop;
    KeyTyper& keys{loop.typer()};
    QTimer* timer;
    QAction* stopItem = nullptr;
    QLabel* progress = nullptr;  // "Typing 120 / 450" in the status bar
    std::size_t shownDone = 0;
};

}  // namespace vexo
