// The main window: the frame view as client area, the menu bar built from the
// front end's menu table plus the Alt-key commands and the view scale, the
// host keys as PC keys (host/key_event.h), drops, focus and activation, and the
// close box (which asks the front end; the close may be refused).
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <set>

#include "host/key_event.h"
#include "hosts/qt/frame_view.h"
#include "hosts/qt/view_geometry.h"

class QAction;
class QMenu;

namespace vexo {

struct Session;

// The commands only reached by Alt keys, also offered in the menu bar
// (desktops take some Alt+F keys for themselves).
struct AltKeyItem {
    const char* text;
    PcKey key;
};
extern const AltKeyItem altKeyItems[11];
// Memory Dump (Alt+F4); its menu item names Shift+Alt+F4 too, which window managers leave to the window.
constexpr PcKey memoryDumpKey = PcKey::f4;
constexpr const char* altKeysPopup = "Alt Keys";
constexpr const char* viewPopup = "View";

// Takes the host's keys and input-method text before the key table does
// (KEY > "Character Keyboard").
class KeyInterceptor {
public:
    virtual ~KeyInterceptor() = default;
    // True when the event was taken; events with Alt held are the window's commands and never reach it.
    virtual bool keyEvent(QKeyEvent* event, bool released) = 0;
    // Text an input method committed (kana typed through it).
    virtual void committedText(const QString& text) = 0;
};

class MainWindow : public QMainWindow {
public:
    // session: what the window's menus, keys, drops and close box act on.
    explicit MainWindow(Session& session);

    FrameView& frameView() { return *view; }
    const FrameView& frameView() const { return *view; }

    // The menu item of a command, or nullptr.
    QAction* action(int command) const;
    // The top-level popups in order (the session's ten, then "View" and "Alt Keys").
    QList<QMenu*> popups() const;
    // The popup at a menu path of the table ("Tape", "DISK/DRIVE 2", "View"),
    // whatever language its title is in; nullptr when there is none.
    QMenu* popupAt(const QString& path) const;
    void setChecked(int command, bool checked);
    void setItemEnabled(int command, bool enabled);

    void setFullScreenMode(bool on);
    // Sizes the window for the picture at a whole scale; a scale larger than
    // the screen holds becomes the largest that fits.
    void setViewScale(int scale);
    int viewScale() const { return view->scale(); }
    void setViewAspect(ViewAspect aspect);
    void setIntegerScaling(bool on);
    // The largest scale whose window fits the screen's free area.
    int largestScaleOnScreen() const;
    // HELP "Keyboard…" (made on first use).
    QWidget* keyboardHelp();
    void setCursorShown(bool shown);

    // The window gives up the keyboard (a dialog opens, focus leaves): every
    // emulated key is released, and the further events of the keys held now
    // (repeats, their release) are swallowed wherever they go, so the key
    // that opened a dialog never types into it.
    void releaseHeldKeys();
    // The interceptor of host keys, or nullptr for the key table alone; with
    // one, the window takes input-method text too.
    void setKeyInterceptor(KeyInterceptor* interceptor);
    bool keysIntercepted() const { return keyInterceptor != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key of the machine

private:
    void buildMenus();
    QMenu* popupFor(const QString& path);
    void hostKey(QKeyEvent* event, bool released);
    void buildViewMenu();
    void updateScaleItems();

    Session& session;
    FrameView* view;
    std::map<int, QAction*> actions;
    std::map<QString, QMenu*> popupsByPath;
    QList<QMenu*> topLevel;
    QList<QAction*> scaleActions;
    QAction* squarePixelsAction = nullptr;
    QAction* fourByThreeAction = nullptr;
    QAction* integerScalingAction = nullptr;
    QWidget* keyboardWindow = nullptr;
    KeyInterceptor* keyInterceptor = nullptr;
    // Where the window was before full screen (restored on leaving it).
    QByteArray geometryBeforeFullScreen;
    // The PC key a key gave when pressed, by its native scan code: its release gives the same.
    std::map<quint32, PcKey> pressedKeys;
    // Keys down now, by native scan code or, without one, by Qt key code with bit 32 set.
    std::set<quint64> heldKeys;
    // Keys held when the keyboard was given up: their events are swallowed until their release.
    std::set<quint64> swallowedKeys;
};

}  // namespace vexo
