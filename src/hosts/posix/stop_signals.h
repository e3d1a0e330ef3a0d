// The signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP): caught
// from the first moment of main() on, so that none ends the program before
// its outputs are written, and read by whichever host runs. The exit code
// after one is 128 + its number (129 SIGHUP, 130 SIGINT, 143 SIGTERM).
#pragma once

namespace vexo {

// Catches the stop signals; each sets the one stopSignal() reports. SIGPIPE
// is ignored: a closed output pipe is a failed write.
void installStopSignals();
// Gives the stop signals their default action back (tools that need no orderly end).
void restoreStopSignals();
// The last stop signal caught, 0 for none.
int stopSignal();
// Forgets a caught signal (tests that run several sessions in one process).
void clearStopSignal();
// 128 + the signal's number.
constexpr int exitCodeForSignal(int signal) { return 128 + signal; }

}  // namespace vexo
