// One QApplication for every test; the offscreen platform when none is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/qt/desktop_runner.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir runFolder;
    // The offscreen platform's screen is 1920 x 1200, as a common desktop's: the
    // 2x view fits on it, the 3x view does not.
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen == nullptr || std::strcmp(chosen, "offscreen") == 0) {
        const QString config = runFolder.filePath("screens.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1200}]})");
        file.close();
        const std::string platform = "offscreen:configfile=" + config.toStdString();
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    // Save states and other data go to this run's folder too.
    setenv("XDG_DATA_HOME", runFolder.filePath("data").toLocal8Bit().constData(), 1);
    vexo::GatedApplication app(argc, argv);
    // Settings the window stores go to a folder of this run, never the user's.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, runFolder.filePath("settings"));
    // QSettings() too: two test processes never share a settings file.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    return RUN_ALL_TESTS();
}
