/*
 * Adds the tape commands to the window's tape menu and tells the user when BASIC starts typing its
 * commands. The actions work on the session's machine and report through the status bar. Those
 * that replace or remove the tape first call offerToSaveTape and give up if it returns false,
 * leaving the deck as it was. Apart from the menu, a timer watches the loop's count of BASIC
 * starts.
 */
#include "hosts/qt/tape_controls.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "boot/tape_media.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/status_bar.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "session/tape_saving.h"

namespace vexo {

namespace {

constexpr int typingPollMs = 100;
constexpr int tapeMessageMs = 5000;

}  // namespace

TapeControls::TapeControls(MainWindow& w, StatusBar& s, EmulationLoop& l)
    : QObject(&w), window(w), status(s), loop(l), timer(new QTimer(this)) {
    // Without a tape menu no items are made, but the timer below still runs.
    if (QMenu* tape = window.popupAt(tapePopup)) {
        tape->addSeparator();
        QAction* blank = tape->addAction(tx("New Blank Tape"));
        blank->setObjectName("tapeNewBlank");
        connect(blank, &QAction::triggered, this, [this] {
            if (!offerToSaveTape(session)) return;
            newBlankTape(session.machine);
            status.showMessage(tx("A blank tape is in the deck: the machine can save on it."), tapeMessageMs);
        });
        writeProtect = tape->addAction(tx("Write Protect"));
        writeProtect->setObjectName("tapeWriteProtect");
        writeProtect->setCheckable(true);
        // triggered fires on the user's choice and not on setChecked, so showWriteProtection can
        // correct the mark without calling this again.
        connect(writeProtect, &QAction::triggered, this, [this](bool on) {
            if (!setTapeWriteProtected(session.machine, on)) {
                status.showMessage(tx("This tape only plays: a tape of raw samples cannot be written on."),
                                   tapeMessageMs);
            }
            // The item has already flipped its own mark by now. Reading the deck again puts it
            // back when the change was refused.
            showWriteProtection();
        });
        // The mark follows the tape in the deck, whatever put it there.
        connect(tape, &QMenu::aboutToShow, this, [this] { showWriteProtection(); });
        QAction* save = tape->addAction(tx("Save Tape As..."));
        save->setObjectName("tapeSaveAs");
        connect(save, &QAction::triggered, this, [this] { saveTapeWithDialog(session); });
        tape->addSeparator();
        QAction* eject = tape->addAction(tx("Eject"));
        eject->setObjectName("tapeEject");
        connect(eject, &QAction::triggered, this, [this] {
            if (!offerToSaveTape(session)) return;
            // Stopped only once the eject is certain: a false answer to the offer above leaves
            // keys running.
            keys.stop();
            ejectTape(session.machine);
            status.showMessage(tx("The tape is out of the deck."), tapeMessageMs);
        });
        QAction* rewind = tape->addAction(tx("Rewind"));
        rewind->setObjectName("tapeRewind");
        connect(rewind, &QAction::triggered, this, [this] {
            rewindTape(session.machine);
            status.showMessage(tx("The tape is at its start."), tapeMessageMs);
        });
        tape->addSeparator();
        QAction* basic = tape->addAction(tx("BASIC Interpreter..."));
        basic->setObjectName("tapeBasicInterpreter");
        connect(basic, &QAction::triggered, this, [this] { chooseInterpreter(); });
    }
    timer->setInterval(typingPollMs);
    connect(timer, &QTimer::timeout, this, [this] { noteBasicStart(); });
    timer->start();
}

// With no tape the item is disabled and checked; a writable tape makes it enabled and unchecked.
void TapeControls::showWriteProtection() {
    const TapeDeckStatus deck = tapeDeckStatus(session.machine);
    writeProtect->setEnabled(deck.inserted);
    writeProtect->setChecked(!deck.inserted || deck.writeProtected);
}

// Gives an empty string when nothing has been stored under the key.
std::string TapeControls::storedInterpreter(QSettings& store) {
    return store.value(interpreterKey).toString().toStdString();
}

// Stores what the machine holds at the time of the call. chooseInterpreter changes only the
// machine, so this has to run after it for the choice to be kept.
void TapeControls::storeInterpreter(QSettings& store, MachineContext& m) {
    store.setValue(interpreterKey, QString::fromStdString(basicInterpreter(m)));
}

void TapeControls::chooseInterpreter() {
    // The dialog takes the keyboard focus, so the window would miss the release of a key still
    // held and the machine would see it as pressed.
    window.releaseHeldKeys();
    const QString current = QString::fromStdString(basicInterpreter(session.machine));
    // Opens in the folder of the current interpreter if there is one. Cancelling returns an empty
    // path and changes nothing.
    const QString path = QFileDialog::getOpenFileName(
        &window, tx("BASIC Interpreter"), current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        tx("Tapes whose first file boots (*.mzt *.mtw *.wav *.mti);;All files (*)"));
    if (path.isEmpty()) return;
    // Made absolute so that it does not depend on the program's current folder.
    setBasicInterpreter(session.machine, QFileInfo(path).absoluteFilePath().toStdString());
    status.showMessage(
        tx("BASIC interpreter: %1. Tapes of BASIC text now start with it.").arg(QFileInfo(path).fileName()),
        tapeMessageMs);
}

void TapeControls::noteBasicStart() {
    const uint32_t starts = loop.basicStarts();
    // Compares for inequality only: if the count goes from 3 to 5 between two polls, one message
    // is shown for both starts.
    if (starts == basicStartsShown) return;
    basicStartsShown = starts;
    status.showMessage(tx("Typing LOAD, then RUN once the tape has loaded."), tapeMessageMs);
}

}  // namespace vexo
