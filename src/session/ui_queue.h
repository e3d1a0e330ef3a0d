// The UI thread's message queue: what other threads (and the UI thread
// itself) ask the main window to do. A platform drains it on its UI thread;
// the session's window events (session/window_events.h) run each
// message.
//
// post() queues and returns; send() queues and blocks until the UI thread has
// run the message (run at once when called on the UI thread, so it cannot
// deadlock). The platform installs a wake function that makes its loop drain
// the queue soon (a queued call in Qt, a condition variable headless).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/ui_commands.h"

namespace vexo {

enum class UiMessageKind {
    command,  // a menu command number
    paint,    // full repaint of the window
    close,    // the user closes the window: asks about modified disks, then destroys
    destroy,  // shutdown sequence
    drop,     // files dropped on the window
    quit,     // ends the UI loop with `value` as the exit code
};

struct UiMessage {
    UiMessageKind kind = UiMessageKind::command;
    int value = 0;                   // command number or exit code
    std::vector<std::string> paths;  // dropped files
};

class UiQueue {
public:
    // Queues a message for the UI thread.
    void post(UiMessage message);
    void postCommand(Command command) { post({UiMessageKind::command, command, {}}); }
    // Queues a message and waits until the UI thread ran it.
    void send(UiMessage message);
    void sendCommand(Command command) { send({UiMessageKind::command, command, {}}); }

    // Runs every queued message (and those queued meanwhile) on the calling
    // thread through handler; returns the exit code once a quit message was
    // seen. Marks the caller as the UI thread.
    std::optional<int> drain(const std::function<void(const UiMessage&)>& handler);
    // The same with the handler installed by setHandler.
    std::optional<int> drain();
    // Waits up to timeoutMs for a message, then drains with the installed handler.
    std::optional<int> waitAndDrain(int timeoutMs);
    // The handler of drain() and of send() on the UI thread itself.
    void setHandler(std::function<void(const UiMessage&)> handler);
    // Waits up to timeoutMs for a message, then drains.
    std::optional<int> waitAndDrain(const std::function<void(const UiMessage&)>& handler, int timeoutMs);

    // Called after every post (any thread); the platform's way to be woken.
    void setWake(std::function<void()> wake);
    // Declares the calling thread the UI thread (send runs at once there).
    void setUiThread();
    bool onUiThread() const;
    // Drops every queued message and forgets the UI thread (tests, restart).
    void clear();
    size_t pending() const;

private:
    struct Entry {
        UiMessage message;
        std::shared_ptr<bool> done;  // set when run (send only)
    };
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> queue;
    std::function<void()> wake;
    std::thread::id uiThread;
    bool uiThreadKnown = false;
    std::function<void(const UiMessage&)> currentHandler;    // the handler of the last drain
    std::function<void(const UiMessage&)> installedHandler;  // setHandler
};

}  // namespace vexo
