// The stop signals, caught into one lock-free flag.
#include "hosts/posix/stop_signals.h"

#include <atomic>
#include <csignal>

namespace vexo {

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int signal) { caught.store(signal); }

}  // namespace

void installStopSignals() {
    for (int signal : stopSignals) std::signal(signal, onStopSignal);
}

void restoreStopSignals() {
    for (int signal : stopSignals) std::signal(signal, SIG_DFL);
}

int stopSignal() { return caught.load(); }

void clearStopSignal() { caught.store(0); }

}  // namespace vexo
