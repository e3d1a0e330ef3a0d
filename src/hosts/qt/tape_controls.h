// The Tape menu's own items beside "Setting" and "Insert Recording": "New
// Blank Tape", "Write Protect" (inserted tapes are protected, a blank one is
// not), "Save Tape As..." (a recording or a tape file), "Eject" (a recording
// not saved is offered for saving first), "Rewind" and "BASIC
// Interpreter..." (remembered in the settings), and the
// typing that starts a BASIC program's tape: once the loader has booted the
// interpreter for it, LOAD and RUN are typed on the emulated keyboard at the
// machine's pace (the session's KeyTyper, driven from a timer). UI thread only.
#pragma once

#include <QObject>
#include <QString>

#include "hosts/posix/host_session.h"
#include "session/key_typer.h"

class QAction;
class QSettings;
class QTimer;

namespace vexo {

class MainWindow;
class StatusBar;

class TapeControls : public QObject {
public:
    static constexpr const char* tapePopup = "Tape";
    static constexpr const char* interpreterKey = "Tape/basicInterpreter";

    TapeControls(MainWindow& window, StatusBar& status);

    // The interpreter named in the settings, for the loader: read before the start file loads.
    static std::string storedInterpreter(QSettings& store);
    static void storeInterpreter(QSettings& store);

    // Asks for the interpreter (a tape file or recording whose first file boots).
    void chooseInterpreter();
    // Types what is due; the timer calls it, tests may too.
    void typeDueKeys();
    const KeyTyper& typer() const { return keys; }

private:
    void showWriteProtection();

    MainWindow& window;
    StatusBar& status;
    KeyTyper keys{hostSession()};
    QTimer* timer;
    QAction* writeProtect = nullptr;
};

}  // namespace vexo
