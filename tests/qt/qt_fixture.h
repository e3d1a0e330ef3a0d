// A created machine (no worker threads) behind the real desktop platform and
// its main window, with helpers to run a script while a modal window is open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "boot/boot_menu.h"
#include "hosts/posix/host_session.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/qt_platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/ui_queue.h"
#include "system/machine_setup.h"
#include "video/colour_table.h"

namespace vexo::test {

class QtFixture : public ::testing::Test {
protected:
    std::unique_ptr<QtPlatform> host;
    std::unique_ptr<HostSession> parts;  // a fresh machine and session for each test
    MachineContext* m = nullptr;

    void SetUp() override {
        host = std::make_unique<QtPlatform>();
        parts = std::make_unique<HostSession>(*host);
        host->buildWindow(*parts);
        Session& session = parts->session();
        session.uiQueue.setUiThread();
        prepareMachine(session);
        m = &session.machine;
        // The window's part of start-up without the host's services (sound, timers, boards).
        createFrame(*m);
        setInitialMenuState(session);
        session.keysToMachine.store(true);
        m->processorHeld.store(0);
        m->iplMenuActive.store(0);
        m->maxClockCount.store(10'000'000);  // a host fast enough for 100 MHz
    }

    void TearDown() override {
        destroyFrame(*m);
        host->destroyWindow();
        parts.reset();
        host.reset();
    }

    MainWindow& window() { return host->window(); }
    Session& session() { return parts->session(); }

    // The command numbers queued for the UI thread, in order (the queue is emptied).
    std::vector<int> postedCommands() {
        std::vector<int> out;
        session().uiQueue.drain([&](const UiMessage& msg) {
            if (msg.kind == UiMessageKind::command) out.push_back(msg.value);
        });
        return out;
    }

    // Runs script on the modal window as soon as one is open (the caller then opens it).
    static void whenModalOpens(std::function<void(QWidget*)> script) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, script] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                script(w);
            }
        });
        timer->start();
    }
};

}  // namespace vexo::test
