/*
 * Turns text from the clipboard or a file into key steps, queues them on the loop's typer and
 * reports how far it has got. Both sources end in typeBytes, which appends the steps, enables the
 * stop item and starts a timer. The timer only polls the typer's counters for the status bar and
 * plays no part in the typing itself. When the typer is no longer busy, or the user stops it, the
 * timer, the label and the stop item go back to rest together.
 */
#include "hosts/qt/text_typing.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/status_bar.h"
#include "machine/machine_context.h"
#include "session/commands.h"
#include "session/screen_text.h"
#include "session/text_to_keys.h"

namespace vexo {

namespace {

constexpr int progressTickMs = 100;
constexpr int progressEvery = 25;  // steps between two progress lines
// 1,048,576 bytes; a file of exactly this size is still accepted.
constexpr qint64 textFileLimit = 1 << 20;

}  // namespace

// Adds an Edit menu right after FILE, or at the end of the menu bar when there is no second popup,
// and the file item to FILE if that menu exists. Actions, label and timer have Qt parents, so
// nothing here needs deleting.
TextTyping::TextTyping(MainWindow& w, StatusBar& s, EmulationLoop& l)
    : QObject(&w), window(w), status(s), loop(l), timer(new QTimer(this)) {
    auto* edit = new QMenu(tx("Edit"), &window);
    edit->setObjectName("editMenu");
    QMenu* file = window.popupAt("FILE");
    QMenu* after = window.popups().size() > 1 ? window.popups()[1] : nullptr;  // behind FILE
    if (after)
        window.menuBar()->insertMenu(after->menuAction(), edit);
    else
        window.menuBar()->addMenu(edit);
    QAction* paste = edit->addAction(tx("Paste Text"));
    paste->setObjectName("pasteText");
    connect(paste, &QAction::triggered, this, [this] { pasteClipboard(); });
    QAction* copy = edit->addAction(tx("Copy Screen Text"));
    copy->setObjectName("copyScreenText");
    connect(copy, &QAction::triggered, this, [this] { copyScreenText(); });
    stopItem = edit->addAction(tx("Stop Typing"));
    stopItem->setObjectName("stopTyping");
    stopItem->setEnabled(false);
    connect(stopItem, &QAction::triggered, this, [this] { stop(); });
    if (file) {
        QAction* typeItem = new QAction(tx("Type Text File..."), file);
        typeItem->setObjectName("typeTextFile");
        // Inserting before the present second entry makes this the second one; with fewer than two
        // entries the null pointer makes Qt append it.
        file->insertAction(file->actions().size() > 1 ? file->actions()[1] : nullptr, typeItem);
        connect(typeItem, &QAction::triggered, this, [this] { typeFile(); });
    }
    progress = new QLabel(&status);
    progress->setObjectName("typingProgress");
    status.addPermanentWidget(progress);
    progress->hide();
    timer->setInterval(progressTickMs);
    connect(timer, &QTimer::timeout, this, [this] { showProgress(); });
}

bool TextTyping::type(const QString& text) { return typeBytes(text.toStdString()); }

// Text that yields no step leaves the queue, timer and menu untouched, so typing already under way
// goes on.
bool TextTyping::typeBytes(const std::string& text) {
    const TextKeys keysOfText = keysForText(text);
    if (keysOfText.steps.empty()) {
        status.showMessage(tx("Nothing in the text can be typed on the machine's keyboard."), 4000);
        return false;
    }
    keys.append(keysOfText.steps);
    stopItem->setEnabled(true);
    timer->start();
    // The count includes what is left of earlier text: with total() at 450 and done() at 120 the
    // note says 330.
    QString note = tx("Typing %1 keys (Edit > Stop Typing stops)").arg(keys.total() - keys.done());
    if (keysOfText.skipped > 0) note += tx("; %1 characters have no key and are left out").arg(keysOfText.skipped);
    status.showMessage(note, 4000);
    return true;
}

void TextTyping::copyScreenText() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(textScreenDump(loop.session())));
    status.showMessage(tx("The text screen is on the clipboard"), 3000);
}

void TextTyping::pasteClipboard() { type(QGuiApplication::clipboard()->text()); }

void TextTyping::typeFile() {
    // Has to come before the modal dialog, which takes the keyboard: a key let go there sends its
    // release to the dialog and not to this window.
    window.releaseHeldKeys();
    const QString path =
        QFileDialog::getOpenFileName(&window, tx("Type Text File"), QString(), tx("Text (*.txt *.bas);;All files (*)"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > textFileLimit) {
        status.showMessage(tx("Cannot type %1: not a readable text file of up to 1 MB").arg(path), 6000);
        return;
    }
    // The bytes as they are: a Shift-JIS listing is told from UTF-8 by them.
    typeBytes(file.readAll().toStdString());
}

// Stopping the timer here also keeps showProgress from replacing this message with "Typing done"
// on its next tick.
void TextTyping::stop() {
    keys.stop();
    timer->stop();
    stopItem->setEnabled(false);
    progress->hide();
    status.showMessage(tx("Typing stopped"), 3000);
}

void TextTyping::showProgress() {
    if (!keys.busy()) {
        if (!keys.busy() && timer->isActive()) {
            timer->stop();
            stopItem->setEnabled(false);
            progress->hide();
            status.showMessage(tx("Typing done"), 3000);
        }
        return;
    }
    // Integer division redraws the label only when a multiple of 25 has been passed: going from 24
    // to 25 does, from 26 to 49 does not. The hidden check makes the first tick of a new run draw
    // at once, whatever shownDone still holds from the last one.
    if (keys.done() / progressEvery != shownDone / progressEvery || progress->isHidden()) {
        progress->setText(tx("Typing %1 / %2").arg(keys.done()).arg(keys.total()));
        progress->show();
    }
    shownDone = keys.done();
}

}  // namespace vexo
