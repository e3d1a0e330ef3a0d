// The Tape menu's own items beside "Setting" and "Insert Recording": "New
// Blank Tape", "Write Protect" (inserted tapes are protected, a blank one is
// not), "Save Tape As..." (a recording or a tape file), "Eject" (a recording
// not saved is offered for saving first), "Rewind" and "BASIC
// Interpreter..." (remembered in the settings), and the
// typing that starts a BASIC program's tape: once the loader has booted the
// interpreter for it, LOAD and RUN are typed on the emulated keyboard at the
// machine's pace (the machine loop's KeyTyper, in emulated time); the menu
// says so in the status bar. UI thread only, inside the machine's gate.
#pragma once

#include <QObject>
#include <QString>

#include "session/emulation_loop.h"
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

    // loop: the machine's loop, whose session the items act on and whose typer starts BASIC tapes.
    TapeControls(MainWindow& window, StatusBar& status, EmulationLoop& loop);

    // The interpreter named in the settings, for the loader: read before the start file loads.
    static std::string storedInterpreter(QSettings& store);
    static void storeInterpreter(QSettings& store, MachineContext& m);

    // Asks for the interpreter (a tape file or recording whose first file boots).
    void chooseInterpreter();
    // Says in the status bar that LOAD and RUN are typed, once per BASIC start (the timer's work).
    void noteBasicStart();
    const KeyTyper& typer() const { return keys; }

private:
    void showWriteProtection();

    MainWindow& window;
    StatusBar& status;
    EmulationLoop& loop;
    Session& session{loop.session()};
    KeyTyper& keys{loop.typer()};
    uint32_t basicStartsShown = 0;
    QTimer* timer;
    QAction* writeProtect = nullptr;
};

}  // namespace vexo
