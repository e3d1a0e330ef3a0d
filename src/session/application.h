// The program's skeleton: start-up in its fixed order, the worker threads,
// the 10 ms timers, and the shutdown sequence.
//
// Use (a platform's main): setPlatform(p); startApplication(options); run the
// UI loop, draining uiQueue() with dispatchUiMessage until it returns an exit
// code; finishApplication(). Closing the window posts a close message; the
// shutdown sequence runs on the destroy message and ends with a quit message.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vexo {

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

// Process-wide flags of the session.
extern std::atomic<uint32_t> fullScreen;  // 1 while the full-screen display is active

// The program's folder (ending with "/"), set at start-up.
const std::string& programFolder();
// Makes programFolder() the current folder (ignored when that fails).
void enterProgramFolder();

// Start-up: machine, fonts, window creation, the three worker threads.
void startApplication(const StartOptions& options);
// Start-up's machine part, before fonts, window and threads: the subsystems'
// hooks, the machine record at 4000 kHz with the processor held, the interval
// timer. startApplication runs it; tests that start no window call it too.
void prepareMachine();
// The window creation's work (frame, renderer, marks, sound, timers, keyboard,
// drops, boards, iplMenuActive); startApplication runs it.
void createWindowState();
// The shutdown sequence; ends by posting the quit message with exit code 0.
void shutdownApplication();
// After the UI loop has ended: joins the worker threads, including the processor.
void finishApplication();

// The pacing timer's and the sound timer's work, run every 10 ms on the timer thread.
void pacingTimerTick();
void soundTimerTickCallback();

// True between startApplication and shutdownApplication.
bool applicationRunning();

}  // namespace vexo
