// What the desktop window adds around the machine's own menus: the status
// bar (View > "Status Bar"), the recent files in FILE, turbo (CPU > "Turbo",
// or F11 held), screenshots (View > "Screenshot" at the view's scale and
// "Screenshot 1x", F12 at the view's scale), the folder each file dialog
// used last, and the settings remembered between runs.
//
// F11 and F12 reach no key of the emulated keyboards; with Alt held they stay
// the Alt-key commands. UI thread only.
#pragma once

#include <QDir>
#include <QObject>
#include <QString>

#include "hosts/qt/app_settings.h"

class QAction;
class QSettings;
class QTimer;

namespace vexo {

class MainWindow;
class StatusBar;
class RecentFilesMenu;
struct Session;

class WindowFeatures : public QObject {
public:
    static constexpr int turboKey = Qt::Key_F11;
    static constexpr int screenshotKey = Qt::Key_F12;

    // session: what the turbo, the settings and the recent files act on.
    WindowFeatures(MainWindow& window, Session& session);

    StatusBar& statusBar() { return *status; }
    RecentFilesMenu& recentMenu() { return *recent; }
    QAction* statusBarAction() const { return statusBarItem; }
    QAction* turboAction() const { return turboItem; }

    // Settings: restore applies them to the window and the machine (the
    // display stays as it is when keepDisplay); store takes them from both.
    void restore(QSettings& store, bool keepDisplay);
    void store(QSettings& store);
    const AppSettings& settings() const { return current; }

    // The folder a file dialog of this kind opens in (the start folder the
    // first time), and the folder of the file chosen in it.
    QString dialogFolder(const QString& kind) const;
    void setDialogFolder(const QString& kind, const QString& folder);

    // Saves the frame (scale 0: the view's scale) into the screenshot folder,
    // asking for the folder the first time; shows the file's name in the
    // status bar. Returns the path, empty when nothing was saved.
    QString takeScreenshot(int scale);
    void chooseScreenshotFolder();
    // The folder the screenshot folder dialog opens in: the chosen one, else
    // the pictures folder, the home folder or the start folder, whichever
    // exists first.
    QString screenshotFolderOffer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setStatusBarShown(bool shown);
    // Puts the window at the remembered place and size, whole on a screen.
    void placeWindow();

    MainWindow& window;
    Session& session;
    StatusBar* status;
    RecentFilesMenu* recent;
    QAction* statusBarItem = nullptr;
    QAction* turboItem = nullptr;
    AppSettings current;
    QTimer* clockWait = nullptr;
    // The folder the program was started from (start-up then makes the
    // program's folder the current one): where a first dialog opens.
    const QString startFolder = QDir::currentPath();
};

}  // namespace vexo
