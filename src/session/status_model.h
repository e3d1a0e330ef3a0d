// What the window's status bar shows, apart from any widget: machine mode,
// emulated speed in percent of 4 MHz with TURBO or PAUSE, one lamp per drive
// (lit while the floppy controller moves data for it, and a little after so a
// short transfer is seen) with the image's name, and the tape: its name,
// playing or stopped, and the position in seconds of the recording.
//
// The window polls it on its UI thread; everything it reads is atomic or
// taken under the devices' own locks. The clock is passed in so that tests
// can step it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "session/session.h"

namespace vexo {

struct Session;

struct DriveStatus {
    bool loaded = false;
    bool lit = false;
    std::string imageName;  // file name without folder; empty when no image

    bool operator==(const DriveStatus&) const = default;
};

struct TapeStatus {
    bool inserted = false;
    bool playing = false;
    std::string name;        // the tape's name as the deck gives it, else the tape file loaded last
    int seconds = 0;         // position in the recording
    bool recording = false;  // the machine writes on the tape

    bool operator==(const TapeStatus&) const = default;
};

struct StatusSnapshot {
    std::string mode;  // "MZ-2000" or "MZ-80B"
    int speedPercent = 0;
    bool turbo = false;
    bool paused = false;
    bool bootMenu = false;  // the boot menu holds the processor: no speed to show
    std::array<DriveStatus, 4> drives;
    TapeStatus tape;

    bool operator==(const StatusSnapshot&) const = default;
    // "MZ-2000  100%", "MZ-2000  812% TURBO", "MZ-80B  PAUSE", "MZ-2000  IPL".
    std::string speedText() const;
    // "TAPE name  PLAY 12s", "TAPE  STOP 0s", "" without a tape.
    std::string tapeText() const;
};

class StatusProbe {
public:
    // How long a lamp stays lit after the controller's last transfer.
    static constexpr uint64_t lampHoldMs = 300;
    // The speed is measured over windows at least this long.
    static constexpr uint64_t speedWindowMs = 500;

    // Reads the machine and devices at time nowMs (any monotonic clock in ms).
    StatusSnapshot sample(Session& session, uint64_t nowMs);

private:
    bool started = false;
    uint64_t speedStartMs = 0;
    uint64_t speedStartTStates = 0;
    int lastSpeed = 0;
    std::array<uint32_t, 4> lastCounts{};
    std::array<uint64_t, 4> litUntil{};
};

// The speed of tStates run in ms milliseconds, in percent of 4 MHz, rounded.
int speedPercentOf(uint64_t tStates, uint64_t ms);

}  // namespace vexo
