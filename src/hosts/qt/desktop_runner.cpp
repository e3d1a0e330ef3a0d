#include "hosts/qt/desktop_runner.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "hosts/posix/host_session.h"
#include "hosts/posix/loop_thread.h"
#include "hosts/posix/stop_signals.h"
#include "hosts/qt/app_settings.h"
#include "hosts/qt/language.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/qt_platform.h"
#include "hosts/qt/status_bar.h"
#include "hosts/qt/tape_controls.h"
#include "hosts/qt/ui_thread_calls.h"
#include "hosts/qt/view_settings.h"
#include "hosts/qt/window_features.h"
#include "session/ui_queue.h"

namespace vexo {

namespace {

constexpr int signalPollMs = 100;

}  // namespace

bool GatedApplication::notify(QObject* receiver, QEvent* event) {
    MachineGate* gate = uiMachineGate();
    // Painting draws the window's own copy of the frame (under its own
    // mutex) and never the machine, so the loop does not wait for it.
    const QEvent::Type type = event->type();
    const bool painting = type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater;
    if (gate == nullptr || painting) return QApplication::notify(receiver, event);
    MachineGate::Scope inside(*gate);
    return QApplication::notify(receiver, event);
}

void drainUiQueue(UiQueue& queue) {
    std::optional<int> code;
    if (MachineGate* gate = uiMachineGate()) {
        MachineGate::Scope inside(*gate);
        code = queue.drain();
    } else {
        code = queue.drain();
    }
    if (code) QCoreApplication::exit(*code);
}

int runDesktopSession(const DesktopOptions& options, const std::function<void(QtPlatform&)>& started) {
    QtPlatform host;
    host.setDebugLog(options.debugLog);
    HostSession parts(host);  // this run's machine, with its session, debugger and loop (the window uses them)
    Session& session = parts.session();
    LoopThread loopThread(parts.loop());  // the machine's one thread
    setUiMachineGate(&loopThread.gate());
    host.buildWindow(parts);
    session.stopLoop = [&loopThread] { loopThread.requestStop(); };
    // Every post (from any thread) becomes a queued call that drains on the
    // UI thread. The calls go to an object of this run, so that calls still
    // pending when the run ends go with it instead of reaching a queue that
    // is gone (a test runs more sessions in one application).
    QObject wakeTarget;
    UiQueue& queue = session.uiQueue;
    queue.setWake([&wakeTarget, &queue] {
        QMetaObject::invokeMethod(
            &wakeTarget, [&queue] { drainUiQueue(queue); }, Qt::QueuedConnection);
    });
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Vexo-Trun", "Vexo-Trun");
    StartOptions start = options.start;
    start.basicInterpreter = TapeControls::storedInterpreter(settings);  // a BASIC tape as the start file needs it
    {
        MachineGate::Scope inside(loopThread.gate());
        startApplication(session, start);
    }
    loopThread.start(start.startFile);
    host.features().restore(settings, options.start.colourDisplay);
    if (!options.settingsProblem.isEmpty()) host.features().statusBar().showMessage(options.settingsProblem, 15000);
    if (started) QTimer::singleShot(0, &host.window(), [&host, &started] { started(host); });
    const int exitCode = QCoreApplication::exec();
    host.features().store(settings);
    TapeControls::storeInterpreter(settings, session.machine);
    loopThread.requestStop();  // when the event loop ended without the shutdown sequence
    loopThread.join();
    setUiMachineGate(nullptr);
    finishApplication(session);  // also forgets the wake function
    host.window().hide();
    host.destroyWindow();
    return exitCode;
}

int runDesktop(const DesktopOptions& options, int& argc, char** argv) {
    GatedApplication app(argc, argv);
    useOneSettingsFile();
    // Looked at before anything reads the settings: a pipe there would hold the window.
    const QTemporaryDir fallback;
    DesktopOptions session = options;
    session.settingsProblem = settingsFileProblem(fallback.path());
    applyLanguage(savedLanguage());  // before the window: its menus are made in the language
    // Ctrl+C, a termination request or a closed terminal closes the window as
    // the close box does; the exit code then names the signal.
    installStopSignals();
    UiQueue* queue = nullptr;  // the running session's, once its window is up
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, [&queue, closing = false]() mutable {
        if (stopSignal() != 0 && !closing && queue != nullptr) {
            closing = true;
            queue->post({UiMessageKind::close, 0, {}});
        }
    });
    signalPoll.start(signalPollMs);
    const int code = runDesktopSession(session, [&queue](QtPlatform& host) {
        queue = &host.parts().session().uiQueue;
        restoreViewChoices(host.window());
    });
    signalPoll.stop();
    return stopSignal() != 0 ? exitCodeForSignal(stopSignal()) : code;
}

}  // namespace vexo
