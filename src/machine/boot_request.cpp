#include "machine/boot_request.h"

#include <chrono>

#include "machine/machine_context.h"

namespace vexo {

void ManualResetEvent::set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    condition_.notify_all();
}

void ManualResetEvent::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

void ManualResetEvent::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return signalled_; });
}

bool ManualResetEvent::waitFor(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return condition_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
}

bool ManualResetEvent::isSet() {
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

void wakeBootMenu(MachineContext& m, int modeChangedFlag) {
    if (modeChangedFlag) m.modeChanged = 1;
    m.bootEvent.set();
}

}  // namespace vexo
