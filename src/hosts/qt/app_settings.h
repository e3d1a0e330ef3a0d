// The settings the window remembers between runs, kept with QSettings:
// display, view scale, window position, sound, clock, tape, the last folder
// of each file dialog, the screenshot folder and the recent files. A value
// that is missing, of the wrong type or out of range reads as its default,
// without a message.
#pragma once

#include <QMap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace vexo {

struct MachineContext;
struct Session;

// Names the one settings file every part of the window uses (the language,
// the view choices and the rest alike): Vexo-Trun/Vexo-Trun.ini in the
// user's configuration folder, the default of every QSettings made after.
void useOneSettingsFile();
// That file's path.
QString settingsFilePath();
// Why the settings cannot be read or saved: the file is no regular file (a
// named pipe would hold the window for good; it is never opened, and this
// run's settings live in `fallbackFolder` instead), or it or its folder may
// not be read or written. Empty when all is well.
QString settingsFileProblem(const QString& fallbackFolder);

struct AppSettings {
    bool colourDisplay = false;
    bool physicalView = false;
    int viewScale = 1;
    std::optional<QPoint> windowPosition;
    std::optional<QSize> windowSize;  // the window's normal size (also while maximised)
    bool windowMaximized = false;
    int volume = 16;    // 0-32
    int soundMode = 1;  // 0 off, 1 MUSIC, 2 PWM
    int clockKhz = 4000;
    int tapePitch = 60;
    int tapeThreshold = 138;
    bool statusBarShown = true;
    QMap<QString, QString> folders;  // last folder of each file dialog, by its kind
    QString screenshotFolder;        // empty: not chosen yet
    QStringList recentFiles;

    bool operator==(const AppSettings&) const = default;

    static AppSettings read(QSettings& store);
    void write(QSettings& store) const;

    // The machine's side (UI thread): read from / applied to the machine,
    // the volume, the sound mode and the recent files. The clock is applied
    // apart (applyClock), once the host's top speed is known.
    void takeFromMachine(Session& session);
    void applyToMachine(Session& session, bool keepDisplay) const;
    // Sets the clock within the host's measured top speed; false while that is unknown.
    bool applyClock(Session& session) const;
};

}  // namespace vexo
