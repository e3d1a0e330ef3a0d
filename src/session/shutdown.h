// The shutdown sequence, run once as the window is destroyed.
#pragma once

namespace vexo {

struct Session;

// Stops the timers and the sound, ends the host's worker threads, leaves full
// screen, releases the frame and the boards, and ends by posting the quit
// message with exit code 0. Runs once; later calls do nothing.
void shutdownApplication(Session& session);

}  // namespace vexo
