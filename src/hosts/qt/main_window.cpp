#include "hosts/qt/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QScreen>
#include <QUrl>

#include "hosts/qt/key_map.h"
#include "hosts/qt/keyboard_help.h"
#include "hosts/qt/language.h"
#include "hosts/qt/view_settings.h"
#include "session/commands.h"
#include "session/drop_plan.h"
#include "session/session.h"
#include "session/ui_queue.h"
#include "session/window_events.h"

namespace vexo {

const AltKeyItem altKeyItems[11] = {
    {"Full Screen\tAlt+Enter", PcKey::enter},
    {"PAUSE\tAlt+F1", PcKey::f1},
    {"Information Screen\tAlt+F2", PcKey::f2},
    {"Sound Mode\tAlt+F3", PcKey::f3},
    {"Memory Dump\tAlt+F4", PcKey::f4},
    {"IPL SW.\tAlt+F5", PcKey::f5},
    {"State Save\tAlt+F8", PcKey::f8},
    {"Clock Down\tAlt+F9", PcKey::f9},
    {"Clock Up\tAlt+F10", PcKey::f10},
    {"Color / Green\tAlt+F11", PcKey::f11},
    {"RESET\tAlt+F12", PcKey::f12},
};

namespace {

// What tells a press and its release apart from other keys: the native scan
// code, or the Qt key where there is none (synthesised events).
quint64 keyIdentity(const QKeyEvent* e) {
    if (e->nativeScanCode() != 0) return e->nativeScanCode();
    return (quint64{1} << 32) | static_cast<quint32>(e->key());
}

// Alt alone must not move into the menu bar: the emulated keyboard uses it.
class NoAltMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

MainWindow::MainWindow(Session& s) : session(s), view(new FrameView(this)) {
    setCentralWidget(view);
    setFocusPolicy(Qt::StrongFocus);
    auto* style = new NoAltMenuStyle;
    style->setParent(this);
    menuBar()->setStyle(style);
    buildMenus();
    resize(sizeHint());  // the picture at 1x; the window may then be resized and maximised
    layout()->activate();
    setAcceptDrops(true);
    QCoreApplication::instance()->installEventFilter(this);
}

void MainWindow::releaseHeldKeys() {
    swallowedKeys.insert(heldKeys.begin(), heldKeys.end());
    heldKeys.clear();
    pressedKeys.clear();
    onKeyboardLost(session);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (swallowedKeys.empty() ||
        (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
        return QMainWindow::eventFilter(watched, e);
    const auto* key = static_cast<QKeyEvent*>(e);
    const auto it = swallowedKeys.find(keyIdentity(key));
    if (it == swallowedKeys.end()) return QMainWindow::eventFilter(watched, e);
    if (type == QEvent::KeyRelease && !key->isAutoRepeat()) swallowedKeys.erase(it);
    return true;
}

QMenu* MainWindow::popupFor(const QString& path) {
    if (auto it = popupsByPath.find(path); it != popupsByPath.end()) return it->second;
    const int slash = path.lastIndexOf('/');
    QMenu* menu = nullptr;
    if (slash < 0) {
        menu = menuBar()->addMenu(QString());
        trackTitle(menu, path.toUtf8().constData());
        const int position = static_cast<int>(topLevel.size());
        topLevel.push_back(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, position] { onMenuOpening(session, position); });
    } else {
        menu = popupFor(path.left(slash))->addMenu(QString());
        trackTitle(menu, path.mid(slash + 1).toUtf8().constData());
    }
    popupsByPath[path] = menu;
    return menu;
}

void MainWindow::buildMenus() {
    for (const MenuItem& item : menuItems) {
        QAction* a = popupFor(QString::fromUtf8(item.popup))->addAction(QString());
        trackText(a, item.text);
        a->setData(item.command);
        a->setEnabled(!item.grayed);
        const Command command = item.command;
        connect(a, &QAction::triggered, this, [this, command] { onCommand(session, command); });
        actions[command] = a;
    }
    QAction* keys = popupFor("HELP")->addAction(QString());
    trackText(keys, "Keyboard…");
    connect(keys, &QAction::triggered, this, [this] {
        QWidget* help = keyboardHelp();
        help->show();
        help->raise();
    });
    buildViewMenu();
    QMenu* alt = popupFor(altKeysPopup);
    for (const AltKeyItem& item : altKeyItems) {
        QAction* a = alt->addAction(QString::fromUtf8(item.text));
        const PcKey key = item.key;
        // Exactly what the key itself does: a first press with Alt held.
        connect(a, &QAction::triggered, this, [this, key] { onHostKey(session, {key, KeyAction::press, true}); });
        if (key == memoryDumpKey) {
            // Window managers close the window on Alt+F4 before it arrives;
            // they leave Shift+Alt+F4 to it, which the Alt keys take as Alt+F4.
            a->setObjectName("memoryDump");
            a->setText(QString::fromUtf8(item.text) + ", Shift+Alt+F4");
        }
    }
}

QAction* MainWindow::action(int command) const {
    auto it = actions.find(command);
    return it == actions.end() ? nullptr : it->second;
}

QList<QMenu*> MainWindow::popups() const { return topLevel; }

QMenu* MainWindow::popupAt(const QString& path) const {
    const auto it = popupsByPath.find(path);
    return it == popupsByPath.end() ? nullptr : it->second;
}

void MainWindow::setChecked(int command, bool checked) {
    if (QAction* a = action(command)) {
        if (checked) a->setCheckable(true);  // only items that were ever checked show a mark
        a->setChecked(checked);
    }
}

void MainWindow::setItemEnabled(int command, bool enabled) {
    if (QAction* a = action(command)) a->setEnabled(enabled);
}

void MainWindow::buildViewMenu() {
    QMenu* menu = popupFor(viewPopup);
    auto* scales = new QActionGroup(this);
    for (int s = 1; s <= maxWindowScale; ++s) {
        QAction* a = menu->addAction(QString("%1x").arg(s));
        a->setCheckable(true);
        a->setChecked(s == 1);
        scales->addAction(a);
        connect(a, &QAction::triggered, this, [this, s] { setViewScale(s); });
        scaleActions.push_back(a);
    }
    // Only the scales whose window the screen holds are offered.
    connect(menu, &QMenu::aboutToShow, this, [this] { updateScaleItems(); });
    menu->addSeparator();
    auto* aspects = new QActionGroup(this);
    squarePixelsAction = menu->addAction(QString());
    trackText(squarePixelsAction, "Square Pixels");
    fourByThreeAction = menu->addAction(QString());
    trackText(fourByThreeAction, "4:3");
    for (QAction* a : {squarePixelsAction, fourByThreeAction}) {
        a->setCheckable(true);
        aspects->addAction(a);
    }
    squarePixelsAction->setChecked(true);
    connect(squarePixelsAction, &QAction::triggered, this, [this] {
        setViewAspect(ViewAspect::squarePixels);
        saveViewChoices(*this);
    });
    connect(fourByThreeAction, &QAction::triggered, this, [this] {
        setViewAspect(ViewAspect::fourByThree);
        saveViewChoices(*this);
    });
    integerScalingAction = menu->addAction(QString());
    trackText(integerScalingAction, "Integer Scaling");
    integerScalingAction->setCheckable(true);
    integerScalingAction->setChecked(view->integerScaling());
    connect(integerScalingAction, &QAction::triggered, this, [this](bool on) {
        setIntegerScaling(on);
        saveViewChoices(*this);
    });
    menu->addSeparator();
    addLanguageMenu(menu);
}

int MainWindow::largestScaleOnScreen() const {
    const QScreen* s = screen();
    if (s == nullptr) return maxWindowScale;
    // What the window adds around the picture: menu bar, status bar, and a title bar and frame of the usual size.
    constexpr int decoration = 40;
    const QSize chrome = size() - view->size() + QSize(decoration / 4, decoration);
    return largestFittingScale(s->availableGeometry().size(), chrome.expandedTo(QSize(0, 0)), view->aspect());
}

void MainWindow::updateScaleItems() {
    const int fits = largestScaleOnScreen();
    for (int i = 0; i < scaleActions.size(); ++i) scaleActions[i]->setEnabled(i + 1 <= fits);
}

void MainWindow::setFullScreenMode(bool on) {
    if (on == isFullScreen()) return;
    if (on) {
        geometryBeforeFullScreen = saveGeometry();
        menuBar()->hide();
        // Without a window manager (a bare X server) the request alone does not resize.
        if (QScreen* s = screen()) setGeometry(s->geometry());
        showFullScreen();
    } else {
        showNormal();
        menuBar()->show();
        // Back where and as large as it was (the full-screen geometry is not kept).
        if (!geometryBeforeFullScreen.isEmpty()) restoreGeometry(geometryBeforeFullScreen);
    }
}

void MainWindow::setViewScale(int scale) {
    if (isFullScreen()) setFullScreenMode(false);
    if (isMaximized()) showNormal();
    view->setScale(std::min(scale, largestScaleOnScreen()));
    // The window's size for the picture: the layout's wish with the view's new one.
    layout()->invalidate();
    resize(sizeHint());
    layout()->activate();  // a hidden window lays its view out now too
    for (int i = 0; i < scaleActions.size(); ++i) scaleActions[i]->setChecked(i + 1 == view->scale());
}

void MainWindow::setViewAspect(ViewAspect aspect) {
    view->setAspect(aspect);
    squarePixelsAction->setChecked(aspect == ViewAspect::squarePixels);
    fourByThreeAction->setChecked(aspect == ViewAspect::fourByThree);
    if (!isFullScreen() && !isMaximized()) setViewScale(view->scale());  // the window follows the new shape
}

void MainWindow::setIntegerScaling(bool on) {
    view->setIntegerScaling(on);
    integerScalingAction->setChecked(on);
}

QWidget* MainWindow::keyboardHelp() {
    if (keyboardWindow == nullptr) keyboardWindow = new KeyboardHelp(this, session.machine);
    return keyboardWindow;
}

void MainWindow::setCursorShown(bool shown) {
    if (shown)
        unsetCursor();
    else
        setCursor(Qt::BlankCursor);
}

bool MainWindow::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ShortcutOverride:
            e->accept();  // every key is the machine's: no shortcut or mnemonic takes it
            return true;
        case QEvent::KeyPress:
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::KeyRelease:
            keyReleaseEvent(static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::InputMethod:
            if (keyInterceptor != nullptr) {
                keyInterceptor->committedText(static_cast<QInputMethodEvent*>(e)->commitString());
                e->accept();
                return true;
            }
            break;
        case QEvent::WindowActivate:
            onActivate(session, true);
            break;
        case QEvent::WindowDeactivate:
            releaseHeldKeys();
            onActivate(session, false);
            break;
        default:
            break;
    }
    return QMainWindow::event(e);
}

void MainWindow::hostKey(QKeyEvent* e, bool released) {
    e->accept();
    // Held keys repeat as further key-downs; the releases between them are not keys.
    if (released && e->isAutoRepeat()) return;
    if (released)
        heldKeys.erase(keyIdentity(e));
    else
        heldKeys.insert(keyIdentity(e));
    const quint32 scan = e->nativeScanCode();
    HostKey key = hostKeyFor(e->key(), e->modifiers());
    if (scan != 0) {
        if (released) {
            auto it = pressedKeys.find(scan);
            if (it != pressedKeys.end()) {
                key.key = it->second;
                pressedKeys.erase(it);
            }
        } else if (key.key != PcKey::none) {
            pressedKeys[scan] = key.key;
        }
    }
    // The Alt key itself is down on its own press and up on its release.
    const bool alt = key.key == PcKey::alt ? !released : e->modifiers().testFlag(Qt::AltModifier);
    if (!alt && keyInterceptor != nullptr && keyInterceptor->keyEvent(e, released)) return;
    if (key.key == PcKey::none) return;
    const KeyAction action = released ? KeyAction::release : e->isAutoRepeat() ? KeyAction::repeat : KeyAction::press;
    onHostKey(session, {key.key, action, alt, key.extended});
}

void MainWindow::setKeyInterceptor(KeyInterceptor* interceptor) {
    keyInterceptor = interceptor;
    setAttribute(Qt::WA_InputMethodEnabled, interceptor != nullptr);
}

void MainWindow::keyPressEvent(QKeyEvent* e) { hostKey(e, false); }
void MainWindow::keyReleaseEvent(QKeyEvent* e) { hostKey(e, true); }

void MainWindow::focusInEvent(QFocusEvent* e) {
    QMainWindow::focusInEvent(e);
    onFocusGained(session);
}

void MainWindow::focusOutEvent(QFocusEvent* e) {
    QMainWindow::focusOutEvent(e);
    releaseHeldKeys();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The session decides: it may ask about modified disks and keep the window.
    e->ignore();
    session.uiQueue.post({UiMessageKind::close, 0, {}});
}

namespace {

std::vector<std::string> localPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

QString fileNames(const std::vector<std::string>& paths) {
    QStringList names;
    for (const std::string& p : paths) names << QFileInfo(QString::fromStdString(p)).fileName();
    return names.join(", ");
}

}  // namespace

// While files are dragged over the window, the picture says what a drop would do.
void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    const DropPlan plan = planDrop(localPaths(e->mimeData()));
    if (!dropIsUseful(plan)) {
        if (plan.load.empty()) {
            e->ignore();
            return;
        }
        // Refused, but taken in with no action: the window then hears when
        // the drag leaves or ends, and the hint goes with it.
        view->setDropHint(tx("Not a file Vexo-Trun loads: %1").arg(fileNames({plan.load})));
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return;
    }
    view->setDropHint(plan.disks.empty() ? tx("Drop to load: %1").arg(fileNames({plan.load}))
                                         : tx("Drop to insert: %1").arg(fileNames(plan.disks)));
    e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
    if (dropIsUseful(planDrop(localPaths(e->mimeData()))))
        e->acceptProposedAction();
    else
        e->ignore();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* e) {
    view->setDropHint({});
    QMainWindow::dragLeaveEvent(e);
}

void MainWindow::dropEvent(QDropEvent* e) {
    view->setDropHint({});
    const std::vector<std::string> paths = localPaths(e->mimeData());
    if (!dropIsUseful(planDrop(paths))) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    onDropFiles(session, paths);
}

}  // namespace vexo
