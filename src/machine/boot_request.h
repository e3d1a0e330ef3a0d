// The machine's call for its boot program: an IPL restart or a mode switch
// raises it, and the boot thread waits on it. Only state lives here, so the
// machine's commands can raise it without knowing the boot program.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vexo {

struct MachineContext;

class ManualResetEvent {
public:
    void set();
    void reset();
    void wait();
    // True when signalled within the time.
    bool waitFor(int milliseconds);
    bool isSet();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;
};

// Wakes the boot thread's menu.
// 1 after a machine-mode switch: the menu starts again from its first state.

// Wakes the boot menu; modeChangedFlag = 1 after a mode switch.
void wakeBootMenu(MachineContext& m, int modeChangedFlag);

}  // namespace vexo
