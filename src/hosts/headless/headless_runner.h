// Runs the whole program without a window: the session's start-up, the UI
// loop on the calling thread, typed keys, and the files written at exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

struct HeadlessOptions {
    double runForSeconds = -1;  // < 0: until interrupted
    std::string keys;           // typed after start-up
    std::string screenshotPath, textPath, snapshotPath, wavPath;
    std::string startFile;  // resolved against the starting folder
    bool colour = false;
    bool mode80b = false;
    int clockMhz = 0;  // 0: the default clock
    bool debugLog = false;
};

// Runs until the time is up (or SIGINT / SIGTERM), writes the files and shuts
// down. Returns 0, or 1 when an output file could not be written.
int runHeadless(const HeadlessOptions& options);

// One key of typed text: a Windows virtual-key code.
// Letters (either case), digits, space, "/", ".", ",", "-", and Enter as a
// newline or the two characters "\n". Returns false with the offending
// character in bad when the text holds anything else.
bool keysForText(const std::string& text, std::vector<uint8_t>& keys, char& bad);

// The 25 text rows as the screen shows them (80 or 40 columns by port E8 bit 5),
// printable ASCII as is and every other code as ".", each row ending with "\n".
std::string textScreenDump();

// The kept frame through its colour table as a PNG file.
bool writeScreenshot(const std::string& path);

}  // namespace vexo
