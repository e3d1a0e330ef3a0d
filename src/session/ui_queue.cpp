/*
 * Messages from any thread enter one deque under the mutex and are run in order by whichever
 * thread calls drain, which thereby becomes the UI thread. A sender that must wait shares a done
 * flag with its entry and sleeps on the condition variable until drain or clear sets it. The same
 * variable also wakes a thread waiting for messages.
 */
#include "session/ui_queue.h"

#include <chrono>

namespace vexo {

void UiQueue::post(UiMessage message) {
    std::function<void()> w;
    {
        std::lock_guard lock(mutex);
        queue.push_back({std::move(message), nullptr});
        w = wake;
        // Told under the lock: the UI thread may end the session (and this
        // queue) as soon as it has the message, so nothing of the queue is
        // touched after the lock is released.
        changed.notify_all();
    }
    // The copied wake function runs without the lock, so it may call back into the queue; the
    // mutex is not recursive.
    if (w) w();
}

void UiQueue::send(UiMessage message) {
    std::function<void(const UiMessage&)> handler;
    {
        std::lock_guard lock(mutex);
        // The handler of the last drain is preferred to the installed one, so a nested send is
        // handled like the message being run.
        if (uiThreadKnown && std::this_thread::get_id() == uiThread)
            handler = currentHandler ? currentHandler : installedHandler;
    }
    if (handler) {  // on the UI thread itself: run it now, as SendMessage does
        handler(message);
        return;
    }
    // Shared ownership keeps the flag alive for both the queue entry and the waiting sender.
    auto done = std::make_shared<bool>(false);
    std::function<void()> w;
    {
        std::lock_guard lock(mutex);
        queue.push_back({std::move(message), done});
        w = wake;
    }
    changed.notify_all();
    if (w) w();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return *done; });
}

std::optional<int> UiQueue::drain(const std::function<void(const UiMessage&)>& handler) {
    {
        std::lock_guard lock(mutex);
        uiThread = std::this_thread::get_id();
        uiThreadKnown = true;
        currentHandler = handler;
    }
    std::optional<int> exitCode;
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(mutex);
            if (queue.empty()) break;
            entry = std::move(queue.front());
            // The entry leaves the queue before its handler runs unlocked, so handlers can post,
            // send or drain again.
            queue.pop_front();
        }
        if (entry.message.kind == UiMessageKind::quit)
            exitCode = entry.message.value;
        else
            handler(entry.message);
        if (entry.done) {
            {
                std::lock_guard lock(mutex);
                *entry.done = true;
            }
            changed.notify_all();
        }
        // Quit stops the loop after its sender is released; messages behind it stay queued for a
        // later drain.
        if (exitCode) break;
    }
    return exitCode;
}

std::optional<int> UiQueue::waitAndDrain(const std::function<void(const UiMessage&)>& handler, int timeoutMs) {
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue.empty(); });
    }
    // The wait's outcome is not needed: after a timeout the queue is empty and drain returns no
    // exit code.
    return drain(handler);
}

std::optional<int> UiQueue::drain() {
    std::function<void(const UiMessage&)> handler;
    {
        std::lock_guard lock(mutex);
        handler = installedHandler;
    }
    // With no handler installed, messages are taken out and discarded, but quit still yields its
    // exit code.
    return drain(handler ? handler : [](const UiMessage&) {});
}

std::optional<int> UiQueue::waitAndDrain(int timeoutMs) {
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue.empty(); });
    }
    return drain();
}

void UiQueue::setHandler(std::function<void(const UiMessage&)> handler) {
    std::lock_guard lock(mutex);
    installedHandler = std::move(handler);
}

void UiQueue::setWake(std::function<void()> w) {
    std::lock_guard lock(mutex);
    wake = std::move(w);
}

void UiQueue::setUiThread() {
    std::lock_guard lock(mutex);
    uiThread = std::this_thread::get_id();
    uiThreadKnown = true;
}

bool UiQueue::onUiThread() const {
    std::lock_guard lock(mutex);
    return uiThreadKnown && std::this_thread::get_id() == uiThread;
}

void UiQueue::clear() {
    std::lock_guard lock(mutex);
    for (Entry& e : queue)
        if (e.done) *e.done = true;  // nobody will run them: release their senders
    queue.clear();
    uiThreadKnown = false;
    currentHandler = nullptr;
    installedHandler = nullptr;
    wake = nullptr;
    changed.notify_all();
}

size_t UiQueue::pending() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

}  // namespace vexo
