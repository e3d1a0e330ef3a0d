// The machine's call for its boot program: an IPL restart or a mode switch
// raises it, and the machine's loop runs the boot menu when it sees it raised.
// Only state lives here, so the machine's commands can raise it without
// knowing the boot program.
#pragma once

#include <atomic>

namespace vexo {

struct MachineContext;

// A raised/lowered flag the loop looks at between its steps.
class WakeFlag {
public:
    void set() { raised_.store(true); }
    void reset() { raised_.store(false); }
    bool isSet() const { return raised_.load(); }

private:
    std::atomic<bool> raised_{false};
};

// Wakes the boot menu; modeChangedFlag = 1 after a mode switch (the menu
// then starts again from its first state).
void wakeBootMenu(MachineContext& m, int modeChangedFlag);

}  // namespace vexo
