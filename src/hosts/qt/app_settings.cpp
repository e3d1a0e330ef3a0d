#include "hosts/qt/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "base/file_io.h"
#include "machine/machine_context.h"
#include "session/commands.h"
#include "session/dialog_models.h"
#include "session/recent_files.h"
#include "session/session.h"
#include "session/window_events.h"
#include "sound/sound.h"

namespace vexo {

namespace {

int readInt(QSettings& store, const char* key, int fallback, int low, int high) {
    const QVariant v = store.value(key);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

bool readBool(QSettings& store, const char* key, bool fallback) {
    const QVariant v = store.value(key);
    if (!v.isValid()) return fallback;
    const QString text = v.toString().toLower();
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return fallback;
}

constexpr const char* settingsName = "Vexo-Trun";

}  // namespace

void useOneSettingsFile() {
    QCoreApplication::setOrganizationName(settingsName);
    QCoreApplication::setApplicationName(settingsName);
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

QString settingsFilePath() {
    // A file of another name in the same folder is never there: asking it
    // for its name reads nothing that could block.
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, settingsName, "Vexo-Trun.folder");
    return QFileInfo(probe.fileName()).dir().filePath(QString(settingsName) + ".ini");
}

QString settingsFileProblem(const QString& fallbackFolder) {
    const QString path = settingsFilePath();
    const std::string file = path.toStdString();
    const QString notSaved = "Settings are not saved: ";
    switch (fileTypeOf(file)) {
        case FileType::folder:
        case FileType::other:
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fallbackFolder);
            return notSaved + path + " is not a regular file";
        case FileType::missing: {
            const QFileInfo folder(QFileInfo(path).absolutePath());
            if (folder.exists() && !folder.isWritable()) return notSaved + folder.filePath() + ": Permission denied";
            return {};
        }
        case FileType::regular:
            break;
    }
    if (const std::string problem = fileReadProblem(file); !problem.empty())
        return "Settings are not read: " + QString::fromStdString(problem);
    if (isReadOnlyFile(file)) return notSaved + path + ": Permission denied";
    return {};
}

AppSettings AppSettings::read(QSettings& store) {
    AppSettings s;
    s.colourDisplay = readBool(store, "display/colour", s.colourDisplay);
    s.physicalView = readBool(store, "display/physicalView", s.physicalView);
    s.viewScale = readInt(store, "view/scale", s.viewScale, 1, 3);
    s.statusBarShown = readBool(store, "view/statusBar", s.statusBarShown);
    const QVariant position = store.value("window/position");
    if (position.canConvert<QPoint>() && position.toPoint() != QPoint()) s.windowPosition = position.toPoint();
    const QVariant size = store.value("window/size");
    if (size.canConvert<QSize>()) {
        const QSize wanted = size.toSize();
        if (wanted.width() >= 160 && wanted.height() >= 100 && wanted.width() <= 16384 && wanted.height() <= 16384)
            s.windowSize = wanted;
    }
    s.windowMaximized = readBool(store, "window/maximized", s.windowMaximized);
    s.volume = readInt(store, "sound/volume", s.volume, 0, 32);
    s.soundMode = readInt(store, "sound/mode", s.soundMode, 0, 2);
    s.clockKhz = readInt(store, "cpu/clockKhz", s.clockKhz, MachineContext::minClockKhz, MachineContext::maxClockKhz);
    s.tapePitch = readInt(store, "tape/pitch", s.tapePitch, TapeDialogModel::pitchMin, TapeDialogModel::pitchMax);
    s.tapeThreshold =
        readInt(store, "tape/threshold", s.tapeThreshold, TapeDialogModel::thresholdMin, TapeDialogModel::thresholdMax);
    store.beginGroup("folders");
    for (const QString& key : store.childKeys()) {
        const QString folder = store.value(key).toString();
        if (!folder.isEmpty()) s.folders[key] = folder;
    }
    store.endGroup();
    s.screenshotFolder = store.value("screenshots/folder").toString();
    s.recentFiles = store.value("recent/files").toStringList();
    s.recentFiles.removeAll(QString());
    while (s.recentFiles.size() > static_cast<int>(RecentFiles::capacity)) s.recentFiles.removeLast();
    return s;
}

void AppSettings::write(QSettings& store) const {
    store.setValue("display/colour", colourDisplay);
    store.setValue("display/physicalView", physicalView);
    store.setValue("view/scale", viewScale);
    store.setValue("view/statusBar", statusBarShown);
    if (windowPosition) store.setValue("window/position", *windowPosition);
    if (windowSize) store.setValue("window/size", *windowSize);
    store.setValue("window/maximized", windowMaximized);
    store.setValue("sound/volume", volume);
    store.setValue("sound/mode", soundMode);
    store.setValue("cpu/clockKhz", clockKhz);
    store.setValue("tape/pitch", tapePitch);
    store.setValue("tape/threshold", tapeThreshold);
    store.remove("folders");
    for (auto it = folders.begin(); it != folders.end(); ++it) store.setValue("folders/" + it.key(), it.value());
    store.setValue("screenshots/folder", screenshotFolder);
    store.setValue("recent/files", recentFiles);
    store.sync();
}

void AppSettings::takeFromMachine(Session& session) {
    const MachineContext& m = session.machine;
    colourDisplay = m.colourMonitor.load() != 0;
    physicalView = m.physicalView.load() != 0;
    soundMode = std::clamp<int>(m.soundMode.load(), 0, 2);
    clockKhz = std::clamp<int>(m.cpuClockKhz.load(), MachineContext::minClockKhz, MachineContext::maxClockKhz);
    tapePitch = static_cast<int>(m.tapePitch.load());
    tapeThreshold = static_cast<int>(m.tapeThreshold.load());
    volume = session.volumeSetting.load();
    recentFiles.clear();
    for (const std::string& path : session.recentFiles.entries()) recentFiles << QString::fromStdString(path);
}

void AppSettings::applyToMachine(Session& session, bool keepDisplay) const {
    MachineContext& m = session.machine;
    if (!keepDisplay && colourDisplay != (m.colourMonitor.load() != 0))
        onCommand(session, colourDisplay ? commandColourDisplay : commandGreenDisplay);
    if (physicalView != (m.physicalView.load() != 0)) onCommand(session, commandPhysical);
    if (soundMode != m.soundMode.load()) onCommand(session, commandAt(commandSoundOff, soundMode));
    session.volumeSetting.store(volume);
    soundSetVolume(session.machine, volume);
    m.tapePitch.store(static_cast<uint32_t>(tapePitch));
    m.tapeThreshold.store(static_cast<uint32_t>(tapeThreshold));
    std::vector<std::string> paths;
    for (const QString& p : recentFiles) paths.push_back(p.toStdString());
    // Files this run has loaded already (the command line's start file) stay
    // on top of the remembered ones.
    const std::vector<std::string> thisRun = session.recentFiles.entries();
    session.recentFiles.assign(paths);
    for (auto it = thisRun.rbegin(); it != thisRun.rend(); ++it) session.recentFiles.add(*it);
}

bool AppSettings::applyClock(Session& session) const {
    MachineContext& m = session.machine;
    if (m.maxClockCount.load() == 0) return false;
    const auto top = static_cast<int>(std::min<uint64_t>(m.maxClockCount.load() / 10, MachineContext::maxClockKhz));
    const int khz = std::max(MachineContext::minClockKhz, std::min(clockKhz, top));
    m.cpuClockKhz.store(khz);
    setClock(m.cpu, khz);
    soundSetClock(session.machine, khz);
    return true;
}

}  // namespace vexo
