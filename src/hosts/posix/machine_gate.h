// Who may touch the machine: the loop's thread while it makes a step, or
// another thread (the window's) between two steps. A thread that wants in
// waits for the step under way to end, and the loop makes no further step
// until it has left; entering again on the same thread only counts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vexo {

class MachineGate {
public:
    // Blocks until no other thread is inside; re-entrant.
    void enter();
    void leave();
    // The loop's thread: waits until nobody else is inside or wants in, then
    // enters. False (without entering) once stop is set and wake() called.
    bool enterForStep(const std::atomic<bool>& stop);
    // Wakes a thread waiting in enterForStep to look at its stop flag.
    void wake();
    // Runs f outside the gate when the calling thread is inside (a call that
    // waits for another thread, which may need the machine meanwhile), then
    // enters again; runs f as it is otherwise.
    void releasedDuring(const std::function<void()>& f);

    class Scope {
    public:
        explicit Scope(MachineGate& gate) : gate_(gate) { gate_.enter(); }
        ~Scope() { gate_.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        MachineGate& gate_;
    };

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id owner_;  // guarded by mutex_; the thread inside
    int depth_ = 0;          // guarded by mutex_; 0: nobody inside
    int wanting_ = 0;        // guarded by mutex_; threads waiting in enter()
};

}  // namespace vexo
