/*
 * Lets one thread at a time hold the machine, recorded in owner_ and depth_. The mutex covers only
 * this bookkeeping and is free while the holder works. Threads blocked in enter() count in
 * wanting_, and enterForStep holds back until that is zero, so a loop stepping without pause
 * cannot starve them.
 */
#include "hosts/posix/machine_gate.h"

namespace vexo {

void MachineGate::enter() {
    std::unique_lock lock(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == me) {
        ++depth_;
        return;
    }
    ++wanting_;
    changed_.wait(lock, [this] { return depth_ == 0; });
    --wanting_;
    owner_ = me;
    depth_ = 1;
}

void MachineGate::leave() {
    std::lock_guard lock(mutex_);
    if (--depth_ == 0) owner_ = std::thread::id();
    changed_.notify_all();
}

bool MachineGate::enterForStep(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop.load() || (depth_ == 0 && wanting_ == 0); });
    if (stop.load()) return false;
    owner_ = std::this_thread::get_id();
    depth_ = 1;
    return true;
}

void MachineGate::wake() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void MachineGate::releasedDuring(const std::function<void()>& f) {
    std::unique_lock lock(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ == 0 || owner_ != me) {
        lock.unlock();
        f();
        return;
    }
    // Gives up nested entries at once: from depth 2 the gate drops to 0 during f, then returns to
    // 2 so the outer leave() calls still balance.
    const int saved = depth_;
    depth_ = 0;
    owner_ = std::thread::id();
    changed_.notify_all();
    lock.unlock();
    f();
    lock.lock();
    ++wanting_;
    changed_.wait(lock, [this] { return depth_ == 0; });
    --wanting_;
    owner_ = me;
    depth_ = saved;
}

}  // namespace vexo
