// Runs the program with its desktop window: the Qt application, the platform,
// the UI queue woken by queued calls, the session's start-up, the event
// loop and the shutdown.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

#include "session/application.h"

namespace vexo {

class QtPlatform;
class UiQueue;

struct DesktopOptions {
    StartOptions start;
    bool debugLog = false;
    QString settingsProblem;  // shown once in the status bar (settingsFileProblem)
};

// The QApplication of the window: every event it delivers runs inside the
// machine's gate (ui_thread_calls.h), so handlers may touch the machine
// while its loop waits between two steps.
class GatedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Creates the QApplication from argc/argv, then runs a session. Returns the exit code.
int runDesktop(const DesktopOptions& options, int& argc, char** argv);

// One session in an existing QApplication (tests): started runs once the
// window is up, on the UI thread. Returns the exit code of the quit message.
int runDesktopSession(const DesktopOptions& options, const std::function<void(QtPlatform&)>& started = {});

// Drains the session's UI queue now (UI thread); ends the event loop when a quit message came.
void drainUiQueue(UiQueue& queue);

}  // namespace vexo
