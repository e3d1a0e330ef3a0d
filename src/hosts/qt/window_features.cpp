/*
 * Adds the status bar, recent files, turbo and screenshot items to the window's menus and carries
 * the settings between the store, the window and the machine. The constructor builds the items and
 * installs an event filter, through which F11 and F12 reach the same functions as the menu. One
 * settings object, current, is shared by all of it: restore fills it and applies it, the menu
 * handlers and folder choices change it, and store refreshes it from the window and machine before
 * writing. The saved clock may have to wait, so restore can leave a timer running that applies it
 * later.
 */
#include "hosts/qt/window_features.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/recent_files_menu.h"
#include "hosts/qt/screenshot.h"
#include "hosts/qt/status_bar.h"
#include "machine/machine_context.h"
#include "session/commands.h"
#include "session/session.h"
#include "session/turbo.h"

namespace vexo {

namespace {

constexpr int messageMs = 5000;
constexpr int clockWaitMs = 200;

}  // namespace

WindowFeatures::WindowFeatures(MainWindow& w, Session& s)
    : QObject(&w), window(w), session(s), status(new StatusBar(&w, s)), recent(new RecentFilesMenu(&w, s)) {
    window.setStatusBar(status);

    if (QMenu* file = window.popupAt("FILE")) {
        // Both inserts go directly before Exit, so the order becomes recent files, separator,
        // Exit.
        file->insertMenu(window.action(commandExit), recent);
        file->insertSeparator(window.action(commandExit));
    }
    if (QMenu* cpu = window.popupAt("CPU")) {
        turboItem = cpu->addAction(QString());
        turboItem->setObjectName("turbo");
        trackText(turboItem, "ターボ\tF11");
        turboItem->setCheckable(true);
        // Menu and key report to setTurbo as separate sources, so each call says which of the two
        // changed.
        connect(turboItem, &QAction::toggled, this, [this](bool on) { setTurbo(session, TurboSource::menu, on); });
    }
    if (QMenu* view = window.popupAt(viewPopup)) {
        view->addSeparator();
        statusBarItem = view->addAction("Status Bar");
        statusBarItem->setCheckable(true);
        // Checked before the connection exists, so the handler does not run here; the direct call
        // below applies the state once.
        statusBarItem->setChecked(true);
        connect(statusBarItem, &QAction::toggled, this, [this](bool on) { setStatusBarShown(on); });
        setStatusBarShown(true);
        view->addSeparator();
        // Named in the window's language like the machine's own items.
        const auto item = [&](const char* name, const char* source, auto slot) {
            QAction* a = view->addAction(QString());
            a->setObjectName(name);
            trackText(a, source);
            connect(a, &QAction::triggered, this, slot);
        };
        item("screenshot", "スクリーンショット\tF12", [this] { takeScreenshot(0); });
        item("screenshot1x", "スクリーンショット 1x", [this] { takeScreenshot(1); });
        item("screenshotFolder", "スクリーンショットの保存先...", [this] { chooseScreenshotFolder(); });
    }
    window.installEventFilter(this);
}

// Reached from the menu item and from restore. When the item's check has to change, setChecked
// emits toggled and this runs once more with the same value; that inner call finds the check
// already right and the recursion ends.
void WindowFeatures::setStatusBarShown(bool shown) {
    current.statusBarShown = shown;
    status->setVisible(shown);
    if (statusBarItem) statusBarItem->setChecked(shown);
    // The bar adds to the window, not takes from the picture.
    if (!window.isFullScreen() && !window.isMaximized()) window.setViewScale(window.viewScale());
}

// Returning true consumes the event, so the window never sees it; false lets it pass on.
bool WindowFeatures::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowDeactivate) {
        setTurbo(session, TurboSource::key, false);  // its release goes to another window
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers().testFlag(Qt::AltModifier)) return false;  // Alt+F11 and Alt+F12 are commands
    const bool pressed = type == QEvent::KeyPress;
    if (key->key() == turboKey) {
        // A held key sends repeats, which are swallowed without effect: only the real press and
        // the real release switch turbo.
        if (!key->isAutoRepeat()) setTurbo(session, TurboSource::key, pressed);
        return true;
    }
    if (key->key() == screenshotKey) {
        // One picture per press; the release and the repeats are consumed as well.
        if (pressed && !key->isAutoRepeat()) takeScreenshot(0);
        return true;
    }
    return false;
}

// The order matters: setViewScale and setStatusBarShown both set the view scale, so the remembered
// size is applied after them, and maximising comes last so that the geometry set before it is the
// normal one.
void WindowFeatures::restore(QSettings& store, bool keepDisplay) {
    current = AppSettings::read(store);
    current.applyToMachine(session, keepDisplay);
    window.setViewScale(current.viewScale);
    setStatusBarShown(current.statusBarShown);
    placeWindow();
    if (current.windowMaximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
    // The clock waits for the host's measured top speed, and one poll more:
    // the measurement sets 4 MHz again just after it publishes the speed.
    if (!current.applyClock(session)) {
        clockWait = new QTimer(this);
        clockWait->setInterval(clockWaitMs);
        // The flag lives in the lambda between ticks. The first tick that sees a non-zero count
        // only notes it; the next, 200 ms later, tries the clock. The timer goes on until
        // applyClock succeeds.
        connect(clockWait, &QTimer::timeout, this, [this, measuredBefore = false]() mutable {
            const bool measured = session.machine.maxClockCount.load() != 0;
            if (measured && measuredBefore && current.applyClock(session)) clockWait->stop();
            measuredBefore = measured;
        });
        clockWait->start();
    }
}

// Starts from the present geometry and replaces only what is remembered. If no screen contains the
// saved top left corner, the window keeps its present place and screen but still takes the saved
// size.
void WindowFeatures::placeWindow() {
    QRect wanted = window.geometry();
    if (current.windowSize) wanted.setSize(*current.windowSize);
    const QScreen* screen = window.screen();
    if (current.windowPosition) {
        // Only onto a screen that is still there.
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->availableGeometry().contains(*current.windowPosition)) {
                wanted.moveTopLeft(*current.windowPosition);
                screen = s;
                break;
            }
        }
    }
    if (screen != nullptr) {
        // Whole on its screen, frame and status bar included: smaller where
        // the screen is, and moved in from an edge it would cross.
        const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                             window.geometry().top() - window.frameGeometry().top(),
                             window.frameGeometry().right() - window.geometry().right(),
                             window.frameGeometry().bottom() - window.geometry().bottom());
        // What is left for the client area once the frame is taken off: a title bar of 30 pixels
        // moves the room's top down by 30, since setGeometry does not count the frame.
        const QRect room = screen->availableGeometry().marginsRemoved(frame);
        // Must come before the clamps, whose upper bound would otherwise fall below the lower one,
        // which std::clamp does not allow.
        wanted.setSize(wanted.size().boundedTo(room.size()));
        // QRect's right() is left + width - 1, hence the + 1. In a room from 0 to 1919 a window
        // 1300 wide may start at 0 to 620, so a left of 900 becomes 620.
        wanted.moveLeft(std::clamp(wanted.left(), room.left(), room.right() + 1 - wanted.width()));
        wanted.moveTop(std::clamp(wanted.top(), room.top(), room.bottom() + 1 - wanted.height()));
    }
    window.setGeometry(wanted);
}

void WindowFeatures::store(QSettings& store) {
    current.takeFromMachine(session);
    current.viewScale = window.viewScale();
    // In full screen the position, size and maximised flag held in current are left alone, so the
    // last known window is what gets written.
    if (!window.isFullScreen()) {
        // The client area, as setGeometry takes it back: the window manager's
        // frame is not counted in, so the window does not creep by its title
        // bar at every restart. A maximised window keeps its normal place.
        current.windowMaximized = window.isMaximized();
        const QRect normal = window.normalGeometry();
        // Falls back to the present geometry when Qt has no valid normal one to give.
        const QRect client = current.windowMaximized && normal.isValid() ? normal : window.geometry();
        current.windowPosition = client.topLeft();
        current.windowSize = client.size();
    }
    current.write(store);
}

QString WindowFeatures::dialogFolder(const QString& kind) const {
    const QString folder = current.folders.value(kind);
    // The folder may have been removed since it was remembered, so it is checked at each use and
    // not dropped from the settings.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : startFolder;
}

void WindowFeatures::setDialogFolder(const QString& kind, const QString& folder) {
    // An empty name, as a cancelled dialog gives, keeps the folder remembered before.
    if (!folder.isEmpty()) current.folders[kind] = folder;
}

QString WindowFeatures::screenshotFolderOffer() const {
    // The first that exists: a folder that is not there greys out the
    // dialog's Choose button.
    for (const QString& folder :
         {current.screenshotFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
          QDir::homePath(), startFolder}) {
        // The empty check is needed because QDir takes an empty path as the current folder, which
        // would pass exists().
        if (!folder.isEmpty() && QDir(folder).exists()) return folder;
    }
    return QDir::rootPath();
}

void WindowFeatures::chooseScreenshotFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(&window, tx("スクリーンショットの保存先"), screenshotFolderOffer());
    // Cancelling leaves the earlier choice in place.
    if (!folder.isEmpty()) current.screenshotFolder = folder;
}

QString WindowFeatures::takeScreenshot(int scale) {
    if (current.screenshotFolder.isEmpty()) chooseScreenshotFolder();
    // Still empty means that the dialog was cancelled; nothing is saved and no message appears.
    if (current.screenshotFolder.isEmpty()) return {};
    // Scale 0 becomes the view's present scale, so at 2x the menu's first item and F12 save at 2,
    // while "Screenshot 1x" passes 1.
    const QString path = saveScreenshot(window.frameView().frameImage(), scale > 0 ? scale : window.viewScale(),
                                        current.screenshotFolder, QDateTime::currentDateTime(),
                                        window.frameView().aspect() == ViewAspect::fourByThree);
    status->showMessage(path.isEmpty() ? "Screenshot not saved: cannot write to " + current.screenshotFolder
                                       : "Screenshot saved: " + path,
                        messageMs);
    return path;
}

}  // namespace vexo
