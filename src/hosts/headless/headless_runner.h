// Runs the whole program without a window: the session's start-up, the UI
// loop on the calling thread, and a driver thread that runs the processor on
// emulated time, types the key script, takes the pictures and writes the
// files at the end.
//
// Emulated time is the processor's own T-state total at the set clock; while
// the boot menu holds the processor it advances with the wall clock at that
// rate, so the menu still reads typed keys. Paced runs keep emulated time in
// step with the wall clock; --turbo runs it as fast as the host allows. Every
// output depends on emulated time only, so a run gives the same bytes paced
// or in turbo, on a quiet or a loaded host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/key_script.h"
#include "session/screen_text.h"  // textScreenDump, which --text writes

namespace vexo {

class HostSession;

// Exit codes of a headless run.
constexpr int exitOk = 0;
constexpr int exitOutputFailed = 1;  // an output could not be written or an expected text is missing
constexpr int exitBadCommandLine = 2;
constexpr int exitStartFileFailed = 3;
constexpr int exitWallLimit = 4;
constexpr int exitHangUp = 129;       // SIGHUP: the terminal was closed
constexpr int exitInterrupted = 130;  // SIGINT
constexpr int exitTerminated = 143;   // SIGTERM

struct ScreenshotAt {
    double seconds = 0;
    std::string path;
};

struct HeadlessOptions {
    double runForSeconds = -1;      // emulated seconds; < 0: until interrupted (or the wall limit)
    double wallLimitSeconds = 600;  // wall-clock seconds before a --run-for run is given up (exit 4)
    bool turbo = false;             // run the processor unthrottled
    std::vector<KeyStep> keys;      // the parsed key script, typed after start-up
    std::string screenshotPath, textPath, snapshotPath, wavPath;
    std::vector<ScreenshotAt> screenshotsAt;
    std::vector<std::string> expectTexts;            // each must be on the text screen at the end
    bool framesHash = false;                         // print the hash of the final frame on stdout
    bool diskWriteBack = false;                      // write modified disk images back at the end
    std::string startFile;                           // resolved against the starting folder
    std::string tapePath;                            // --tape: put in the deck at start, not booted
    std::string basicPath;                           // --basic: the interpreter for tapes of BASIC text
    std::string tapeOutPath;                         // --tape-out: the deck's tape written at exit
    bool tapeWritable = false;                       // --tape-writable: --tape and {TAPE} tapes may be written on
    std::vector<std::pair<int, std::string>> disks;  // --disk N PATH: drive (0-3) and image, put in at start
    double keyHold = 0;                              // --key-hold: seconds each typed key is held (0: default)
    bool colour = false;
    bool mode80b = false;
    int clockMhz = 0;  // 0: the default clock
    bool debugLog = false;
    bool debug = false;           // --debug: debugger commands, the run starts stopped
    std::string debugScriptPath;  // --debug-script: the commands from this file instead of standard input
    std::string debugFolder;      // where the user started the program: relative names in commands
    // Runs on the runner's thread once the run's session is made, before its
    // start-up; the session lives until runHeadless returns (a test's driver
    // thread posts to its UI queue).
    std::function<void(HostSession&)> sessionOpened;
    // Every file the run reads, with the option that names it: no output may replace one.
    std::vector<std::pair<std::string, std::string>> inputFiles;  // (role, path)
};

// Runs until the emulated time is up (or SIGINT / SIGTERM / SIGHUP, or the
// wall limit), writes the files and shuts down. Returns one of the exit codes above.
int runHeadless(const HeadlessOptions& options);

// The kept frame through its colour table as a PNG file.
bool writeScreenshot(const std::string& path);

// FNV-1a 64 of the frame as 0x00RRGGBB words, row by row: equal pictures give equal hashes.
uint64_t frameHash(const std::vector<uint8_t>& pixels, const uint32_t* colours);

}  // namespace vexo
