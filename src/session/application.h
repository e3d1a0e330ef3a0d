// The program's skeleton: start-up in its fixed order and the shutdown
// sequence. The host owns the session, its machine and the machine's loop.
//
// Use (a host's main): make a Session for a fresh machine on the host's
// platform and set its stopLoop; startApplication(session, options); start
// driving the machine's loop; drain session.uiQueue until it returns an exit
// code; stop driving the loop; finishApplication(session). Closing the window
// posts a close message; the shutdown sequence runs on the destroy message
// and ends with a quit message.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "session/session.h"

namespace vexo {

struct Session;

struct StartOptions {
    // The file named on the command line, already resolved against the
    // starting folder; empty if none.
    std::string startFile;
    // Start in MZ-80B mode (as if "80B/80B2" was chosen after start-up).
    bool modeMz80b = false;
    // Colour display instead of green.
    bool colourDisplay = false;
    // The BASIC interpreter that BASIC tapes boot first (a setting of the host's).
    std::string basicInterpreter;
};

// Start-up: the session's machine, fonts, window creation; the host starts
// the machine's threads after it.
void startApplication(Session& session, const StartOptions& options);
// Start-up's machine part, before fonts, window and threads: the subsystems'
// wiring, the processor held, the interval timer. startApplication runs it; tests that start no window call it too.
void prepareMachine(Session& session);
// The window creation's work (frame, renderer, marks, sound, timers, keyboard,
// drops, boards, iplMenuActive); startApplication runs it.
void createWindowState(Session& session);
// After the UI loop has ended: forgets what is left in the UI queue.
void finishApplication(Session& session);

// True between startApplication and shutdownApplication (session/shutdown.h).
bool applicationRunning(Session& session);

}  // namespace vexo
