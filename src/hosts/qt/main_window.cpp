#include "hosts/qt/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QScreen>
#include <QUrl>

#include "hosts/qt/key_map.h"
#include "session/commands.h"
#include "session/host_keys.h"
#include "session/ui_queue.h"
#include "session/window_procedure.h"

namespace vexo {

const AltKeyItem altKeyItems[11] = {
    {"Full Screen\tAlt+Enter", 0x0D}, {"PAUSE\tAlt+F1", 0x70},       {"Information Screen\tAlt+F2", 0x71},
    {"Sound Mode\tAlt+F3", 0x72},     {"Memory Dump\tAlt+F4", 0x73}, {"IPL SW.\tAlt+F5", 0x74},
    {"State Save\tAlt+F8", 0x77},     {"Clock Down\tAlt+F9", 0x78},  {"Clock Up\tAlt+F10", 0x79},
    {"Color / Green\tAlt+F11", 0x7A}, {"RESET\tAlt+F12", 0x7B},
};

namespace {

constexpr int idleMs = 20;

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

MainWindow::MainWindow() : view(new FrameView(this)) {
    setCentralWidget(view);
    setFocusPolicy(Qt::StrongFocus);
    auto* style = new NoAltMenuStyle;
    style->setParent(this);
    menuBar()->setStyle(style);
    buildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // no sizing frame: the client area is the frame
    idleTimer.setInterval(idleMs);
    connect(&idleTimer, &QTimer::timeout, this, [] { checkMachineRequests(); });
    idleTimer.start();
    QCoreApplication::instance()->installEventFilter(this);
}

void MainWindow::releaseHeldKeys() {
    swallowedKeys.insert(heldKeys.begin(), heldKeys.end());
    heldKeys.clear();
    pressedKeys.clear();
    onKeyboardLost();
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
        menu = menuBar()->addMenu(path);
        const int position = static_cast<int>(topLevel.size());
        topLevel.push_back(menu);
        connect(menu, &QMenu::aboutToShow, this, [position] { onInitMenuPopup(position); });
    } else {
        menu = popupFor(path.left(slash))->addMenu(path.mid(slash + 1));
    }
    popupsByPath[path] = menu;
    return menu;
}

void MainWindow::buildMenus() {
    for (const MenuItem& item : menuItems) {
        QAction* a = popupFor(QString::fromUtf8(item.popup))->addAction(QString::fromUtf8(item.text));
        a->setData(item.command);
        a->setEnabled(!item.grayed);
        const int command = item.command;
        connect(a, &QAction::triggered, this, [command] { onCommand(command); });
        actions[command] = a;
    }
    QMenu* scale = popupFor(viewPopup);
    auto* group = new QActionGroup(this);
    for (int s = 1; s <= 3; ++s) {
        QAction* a = scale->addAction(QString("%1x").arg(s));
        a->setCheckable(true);
        a->setChecked(s == 1);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, s] { setViewScale(s); });
        scaleActions.push_back(a);
    }
    QMenu* alt = popupFor(altKeysPopup);
    for (const AltKeyItem& item : altKeyItems) {
        QAction* a = alt->addAction(QString::fromUtf8(item.text));
        const uint8_t vk = item.virtualKey;
        // Exactly what the key itself does: a first press with Alt held.
        connect(a, &QAction::triggered, this, [vk] { onHostKey({vk, KeyAction::press, true}); });
    }
}

QAction* MainWindow::action(int command) const {
    auto it = actions.find(command);
    return it == actions.end() ? nullptr : it->second;
}

QList<QMenu*> MainWindow::popups() const { return topLevel; }

void MainWindow::setChecked(int command, bool checked) {
    if (QAction* a = action(command)) {
        if (checked) a->setCheckable(true);  // only items that were ever checked show a mark
        a->setChecked(checked);
    }
}

void MainWindow::setItemEnabled(int command, bool enabled) {
    if (QAction* a = action(command)) a->setEnabled(enabled);
}

void MainWindow::setFullScreenMode(bool on) {
    if (on == isFullScreen()) return;
    if (on) {
        menuBar()->hide();
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        view->setFilling(true);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Without a window manager (a bare X server) the request alone does not resize.
        if (QScreen* s = screen()) setGeometry(s->geometry());
        showFullScreen();
    } else {
        showNormal();
        menuBar()->show();
        view->setFilling(false);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}

void MainWindow::setViewScale(int scale) {
    view->setScale(scale);
    for (int i = 0; i < scaleActions.size(); ++i) scaleActions[i]->setChecked(i + 1 == view->scale());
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
        case QEvent::WindowActivate:
            onActivate(true);
            break;
        case QEvent::WindowDeactivate:
            releaseHeldKeys();
            onActivate(false);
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
                key.virtualKey = it->second;
                pressedKeys.erase(it);
            }
        } else if (key.virtualKey != 0) {
            pressedKeys[scan] = key.virtualKey;
        }
    }
    if (key.virtualKey == 0) return;
    // The Alt key itself is down on its own press and up on its release.
    const bool alt = key.virtualKey == vkAlt ? !released : e->modifiers().testFlag(Qt::AltModifier);
    const KeyAction action = released ? KeyAction::release : e->isAutoRepeat() ? KeyAction::repeat : KeyAction::press;
    onHostKey({key.virtualKey, action, alt, key.extended});
}

void MainWindow::keyPressEvent(QKeyEvent* e) { hostKey(e, false); }
void MainWindow::keyReleaseEvent(QKeyEvent* e) { hostKey(e, true); }

void MainWindow::focusInEvent(QFocusEvent* e) {
    QMainWindow::focusInEvent(e);
    onFocusGained();
}

void MainWindow::focusOutEvent(QFocusEvent* e) {
    QMainWindow::focusOutEvent(e);
    releaseHeldKeys();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The session decides: it may ask about modified disks and keep the window.
    e->ignore();
    uiQueue().post({UiMessageKind::close, 0, {}});
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    e->acceptProposedAction();
    onDropFiles(paths);
}

}  // namespace vexo
