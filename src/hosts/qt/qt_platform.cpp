/*
 * Carries requests for the window, from whichever thread makes them, to the place where they are
 * carried out. Requests with an answer block the caller through onUiThreadWait and write the
 * result into a local of the caller; changes of window state go through onUiThreadLater with their
 * own copies of the arguments. Posted commands, quitting and repaint requests go into the
 * session's UI queue instead, and frames go directly to the frame view. buildWindow has to run
 * before these paths are used, as they rely on mainWindow, its parts or hostParts.
 */
#include "hosts/qt/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>

#include "hosts/posix/host_session.h"
#include "hosts/qt/character_keyboard.h"
#include "hosts/qt/debugger_window.h"
#include "hosts/qt/desktop_extras.h"
#include "hosts/qt/dialogs.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/qt_sound.h"
#include "hosts/qt/screen_message.h"
#include "hosts/qt/sound_recording.h"
#include "hosts/qt/state_menu.h"
#include "hosts/qt/status_bar.h"
#include "hosts/qt/tape_controls.h"
#include "hosts/qt/text_typing.h"
#include "hosts/qt/ui_thread_calls.h"
#include "hosts/qt/window_features.h"
#include "session/ui_queue.h"

namespace vexo {

namespace {

// The UI thread is the one the application object lives in, so an application object must exist
// before this is called.
bool onUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::none:
            return QMessageBox::NoIcon;
        case MessageIcon::information:
            return QMessageBox::Information;
        case MessageIcon::warning:
            return QMessageBox::Warning;
        case MessageIcon::error:
            return QMessageBox::Critical;
        case MessageIcon::question:
            return QMessageBox::Question;
    }
    // Reached only by a value outside the enumeration. The switch has no default case, so
    // compilers can warn when a new icon is left out.
    return QMessageBox::NoIcon;
}

}  // namespace

QtPlatform::QtPlatform() = default;

// The order matters: the session pointer is stored first, because parts() dereferences it. The
// window features come before the parts that are given their status bar, and the text typing
// before the character keyboard that uses it.
void QtPlatform::buildWindow(HostSession& parts) {
    hostParts.store(&parts);
    Session& session = parts.session();
    mainWindow = std::make_unique<MainWindow>(session);
    windowFeatures = new WindowFeatures(*mainWindow, session);
    tapeControls = new TapeControls(*mainWindow, windowFeatures->statusBar(), parts.loop());
    onScreen = new ScreenMessage(mainWindow->frameView());
    stateMenu = new StateMenu(*mainWindow, windowFeatures->statusBar(), session.machine,
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/states");
    textTyping = new TextTyping(*mainWindow, windowFeatures->statusBar(), parts.loop());
    desktopExtras = new DesktopExtras(*mainWindow, windowFeatures->statusBar(), session);
    characterKeyboard = new CharacterKeyboard(*mainWindow, *textTyping, parts.loop());
    recordingSound = new SoundRecording(*mainWindow, windowFeatures->statusBar());
    // With onScreen as the context object the connection ends when it is destroyed. Qt also sends
    // an empty text when the status bar's message goes away, and that is passed on too.
    QObject::connect(&windowFeatures->statusBar(), &QStatusBar::messageChanged, onScreen,
                     [this](const QString& text) { onScreen->showText(text); });
    installDebugMenu(*mainWindow, parts.debugger(), session.machine);
}

// The part pointers own nothing, so they are only cleared here; resetting mainWindow is what
// deletes the window together with the parts. The session pointer stays set.
void QtPlatform::destroyWindow() {
    windowFeatures = nullptr;
    tapeControls = nullptr;
    onScreen = nullptr;
    stateMenu = nullptr;
    textTyping = nullptr;
    desktopExtras = nullptr;
    characterKeyboard = nullptr;
    recordingSound = nullptr;
    mainWindow.reset();
}

// Defined here rather than in the header because deleting the unique_ptr's MainWindow needs the
// complete type, which the header only declares.
QtPlatform::~QtPlatform() = default;

// A call already on the UI thread runs f directly, as waiting there for its own event loop would
// never end. In both cases f is done on return, so callers may capture their locals by reference.
void QtPlatform::onUiThreadWait(const std::function<void()>& f) {
    if (onUiThread())
        f();
    else
        waitOnUiThread(mainWindow.get(), f);
}

// f may run after the caller has returned, so it must hold its data by value. The window is the
// context object: Qt drops calls still queued when it is destroyed. A call made on the UI thread
// runs at once and can overtake ones queued earlier from another thread.
void QtPlatform::onUiThreadLater(std::function<void()> f) {
    if (onUiThread())
        f();
    else
        QMetaObject::invokeMethod(mainWindow.get(), std::move(f), Qt::QueuedConnection);
}

MessageAnswer QtPlatform::messageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                                     MessageButtons buttons) {
    MessageAnswer answer = MessageAnswer::ok;
    onUiThreadWait([&] {
        mainWindow->releaseHeldKeys();
        QMessageBox box(iconOf(icon), tx(caption), tx(text), QMessageBox::NoButton, mainWindow.get());
        switch (buttons) {
            case MessageButtons::ok:
                box.setStandardButtons(QMessageBox::Ok);
                break;
            case MessageButtons::okCancel:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
            case MessageButtons::yesNo:
                // With no escape button set, Qt uses the single button that has the No role, so
                // Escape answers no.
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
            case MessageButtons::yesNoCancel:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                box.setEscapeButton(QMessageBox::Cancel);  // Escape and the close box
                break;
        }
        const int r = box.exec();  // Esc of an OK box answers OK
        // A result other than Cancel, Yes or No counts as ok.
        answer = r == QMessageBox::Cancel ? MessageAnswer::cancel
                 : r == QMessageBox::Yes  ? MessageAnswer::yes
                 : r == QMessageBox::No   ? MessageAnswer::no
                                          : MessageAnswer::ok;
    });
    return answer;
}

// Turns each text and pattern pair into Qt's form, where spaces and not semicolons part the
// patterns: "Tape" with "*.aaa;*.bbb" becomes "Tape (*.aaa *.bbb)", while "Tape (*.aaa)" with
// "*.aaa" stays unchanged.
QStringList QtPlatform::nameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) {
        const QString text = QString::fromStdString(f.first);
        QString patterns = QString::fromStdString(f.second);
        patterns.replace(';', ' ');
        // A text that already ends with its patterns in brackets is shown as it is.
        if (text.endsWith("(" + patterns + ")"))
            list << text;
        else
            list << text + " (" + patterns + ")";
    }
    return list;
}

std::string QtPlatform::openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                       const std::string& defaultExtension) {
    // Stays empty when the dialog is cancelled, so an empty result means that no file was chosen.
    std::string chosen;
    onUiThreadWait([&] {
        mainWindow->releaseHeldKeys();
        // Each kind of dialog (named by its default extension) opens where it was left.
        const QString kind = QString::fromStdString(defaultExtension);
        QFileDialog dialog(mainWindow.get(), QString::fromStdString(title), windowFeatures->dialogFolder(kind));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(nameFilters(filters));
        dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().front().toStdString();
            // The chosen file's folder: a full path typed in may lie elsewhere than the folder shown.
            windowFeatures->setDialogFolder(kind, QFileInfo(dialog.selectedFiles().front()).absolutePath());
        }
    });
    return chosen;
}

std::string QtPlatform::saveFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                       const std::string& defaultExtension) {
    std::string chosen;
    onUiThreadWait([&] {
        mainWindow->releaseHeldKeys();
        // The prefix keeps the remembered folder of saving apart from that of opening: for the
        // extension "mzt" the two are stored under "save-mzt" and "mzt".
        const QString kind = "save-" + QString::fromStdString(defaultExtension);
        QFileDialog dialog(mainWindow.get(), QString::fromStdString(title), windowFeatures->dialogFolder(kind));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(nameFilters(filters));
        dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
        // The extension follows the filter chosen: a .mzt filter saves a .mzt.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            // Takes the three characters after the first "*." of the filter: "Tape (*.mzt)" gives
            // "mzt". A filter without "*." leaves the suffix as it was.
            const int star = filter.indexOf("*.");
            if (star >= 0) dialog.setDefaultSuffix(filter.mid(star + 2, 3));
        });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().front().toStdString();
            windowFeatures->setDialogFolder(kind, QFileInfo(dialog.selectedFiles().front()).absolutePath());
        }
    });
    return chosen;
}

int QtPlatform::runDialog(DialogModel& model) {
    // The result stays 0 until runModelDialog returns its own on the UI thread.
    int result = 0;
    onUiThreadWait([&] {
        mainWindow->releaseHeldKeys();
        result = runModelDialog(model, mainWindow.get());
    });
    return result;
}

// Needs no hop to the UI thread: the command is put in the queue from the calling thread, and
// hostParts is atomic for this reason.
void QtPlatform::postCommand(Command command) { parts().session().uiQueue.postCommand(command); }
void QtPlatform::sendCommand(Command command) {
    // On the UI thread the queue runs the command at once; from the machine's
    // loop the call waits outside the machine's gate.
    onUiThreadWait([this, command] { parts().session().uiQueue.sendCommand(command); });
}

void QtPlatform::showStatusMessage(const std::string& text) {
    // The text is converted to a QString the lambda owns, since the caller's string may be gone
    // when it runs. The message stays for 10000 ms, and the connection made in buildWindow shows
    // it over the picture too.
    onUiThreadLater([this, t = QString::fromStdString(text)] { windowFeatures->statusBar().showMessage(t, 10000); });
}

void QtPlatform::setWindowTitle(const std::string& title) {
    onUiThreadLater([this, t = QString::fromStdString(title)] { mainWindow->setWindowTitle(t); });
}

void QtPlatform::setMenuChecked(Command command, bool checked) {
    onUiThreadLater([this, command, checked] { mainWindow->setChecked(command, checked); });
}

void QtPlatform::setMenuEnabled(Command command, bool enabled) {
    onUiThreadLater([this, command, enabled] { mainWindow->setItemEnabled(command, enabled); });
}

void QtPlatform::setFullScreen(bool on) {
    onUiThreadLater([this, on] { mainWindow->setFullScreenMode(on); });
}

void QtPlatform::showCursor(bool show) {
    onUiThreadLater([this, show] { mainWindow->setCursorShown(show); });
}

void QtPlatform::showWindow() {
    // Showing the window does not by itself make it the active one, so it is also activated and
    // given the keyboard focus, which its key handlers depend on.
    onUiThreadLater([this] {
        mainWindow->show();
        mainWindow->activateWindow();
        mainWindow->setFocus();
    });
}

void QtPlatform::acceptDroppedFiles(bool accept) {
    onUiThreadLater([this, accept] { mainWindow->setAcceptDrops(accept); });
}

// Only posts a message carrying the exit code, so the call returns before the quit is handled.
void QtPlatform::quit(int exitCode) { parts().session().uiQueue.post({UiMessageKind::quit, exitCode, {}}); }

// Runs on the calling thread. The raw pointers are passed on at once, not kept in a queued call
// that might run after the buffer had changed.
void QtPlatform::showFrame(const uint8_t* pixels, const uint32_t* colourTable) {
    mainWindow->frameView().setFrame(pixels, colourTable);
}

void QtPlatform::showFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right,
                               int bottom) {
    mainWindow->frameView().setFrameRect(pixels, colourTable, left, top, right, bottom);
}

void QtPlatform::requestRepaint() { parts().session().uiQueue.post({UiMessageKind::paint, 0, {}}); }

SoundOutput* QtPlatform::openSoundOutput(int bufferBytes, int sampleRate) {
    SoundOutput* output = nullptr;
    // The sink is created on the UI thread, where it has to live. The result is nullptr when there
    // is no default output device or it does not support 8-bit mono at this rate.
    onUiThreadWait([&] { output = QtSoundOutput::open(bufferBytes, sampleRate); });
    return output;
}

// No hop is needed here, as the QtSoundOutput destructor stops and deletes its sink on the UI
// thread itself. A nullptr from a failed open does no harm.
void QtPlatform::closeSoundOutput(SoundOutput* output) { delete output; }

}  // namespace vexo
