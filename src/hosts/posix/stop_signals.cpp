// The stop signals, caught into one lock-free flag.
#include "hosts/posix/stop_signals.h"

#include <signal.h>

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
    // Without SA_RESTART: a read, write or open blocked on a terminal or a
    // pipe returns (EINTR) when a stop signal comes, so the program can end.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : stopSignals) ::sigaction(signal, &action, nullptr);
    // A reader that closed its end of an output pipe makes that output fail
    // (EPIPE, exit 1) instead of ending the program before the other outputs.
    std::signal(SIGPIPE, SIG_IGN);
}

void restoreStopSignals() {
    for (int signal : stopSignals) std::signal(signal, SIG_DFL);
}

int stopSignal() { return caught.load(); }

void clearStopSignal() { caught.store(0); }

}  // namespace vexo
