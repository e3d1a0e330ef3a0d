/*
 * Polls the machine, drives and tape deck into one snapshot and formats it as status texts. The
 * probe keeps the start of the speed window and each drive's last transfer count between calls,
 * since speed and lamps come from differences between samples. It has no lock of its own, so calls
 * on one probe must not overlap.
 */
#include "session/status_model.h"

#include <cstdio>

#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/floppy_controller.h"
#include "media/tape_deck.h"
#include "session/recent_files.h"
#include "session/session.h"
#include "session/turbo.h"

namespace vexo {

namespace {

constexpr uint64_t tStatesPerMsAt4MHz = 4000;
// Tape samples per second: tapePitch / 10000 samples per T-state at 4 MHz.
constexpr uint64_t tapeSamplesPerSecondPerPitch = 400;

}  // namespace

int speedPercentOf(uint64_t tStates, uint64_t ms) {
    if (ms == 0) return 0;
    const uint64_t at4MHz = ms * tStatesPerMsAt4MHz;
    // Half the divisor is added to round: 2,010,000 T-states in 500 ms, against 2,000,000 at 4
    // MHz, are 100.5 percent and give 101.
    return static_cast<int>((tStates * 100 + at4MHz / 2) / at4MHz);
}

std::string StatusSnapshot::speedText() const {
    std::string text = mode + "  ";
    // A pause hides the boot menu, and both hide the speed.
    if (paused) return text + "PAUSE";
    if (bootMenu) return text + "IPL";
    text += std::to_string(speedPercent) + "%";
    if (turbo) text += " TURBO";
    return text;
}

std::string StatusSnapshot::tapeText() const {
    if (!tape.inserted) return {};
    std::string text = "TAPE ";
    if (!tape.name.empty()) text += tape.name + " ";
    // Recording wins when the deck also reports playing.
    text += tape.recording ? " REC " : tape.playing ? " PLAY " : " STOP ";
    return text + std::to_string(tape.seconds) + "s";
}

StatusSnapshot StatusProbe::sample(Session& session, uint64_t nowMs) {
    StatusSnapshot s;
    const MachineContext* m = &session.machine;
    s.mode = m->machineMode.load() == modeMz2000 ? "MZ-2000" : "MZ-80B";
    s.turbo = turboActive(session);
    s.paused = m->paused.load() == 1;
    s.bootMenu = m->iplMenuActive.load() == 1;

    const uint64_t tStates = getTotalTStates(session.machine.cpu);
    // The first call, or a T-state count below the window's start, opens a new window and keeps
    // the last speed; subtracting would wrap around, as the counts are unsigned.
    if (!started || tStates < speedStartTStates) {
        started = true;
        speedStartMs = nowMs;
        speedStartTStates = tStates;
    } else if (nowMs - speedStartMs >= speedWindowMs) {
        lastSpeed = speedPercentOf(tStates - speedStartTStates, nowMs - speedStartMs);
        speedStartMs = nowMs;
        speedStartTStates = tStates;
    }
    s.speedPercent = lastSpeed;

    for (int d = 0; d < 4; ++d) {
        const auto i = static_cast<size_t>(d);
        DriveStatus& drive = s.drives[i];
        drive.loaded = driveHasImage(session.machine, d);
        if (drive.loaded) drive.imageName = fileNameOf(driveImagePath(session.machine, d));
        const uint32_t count = fdcTransferCount(session.machine, d);
        // Any difference counts, even a drop. A change seen at 1000 ms keeps the lamp lit up to
        // 1299.
        if (count != lastCounts[i]) {
            lastCounts[i] = count;
            litUntil[i] = nowMs + lampHoldMs;
        }
        drive.lit = nowMs < litUntil[i];
    }

    const TapeDeckStatus deck = tapeDeckStatus(session.machine);
    s.tape.inserted = deck.inserted;
    if (deck.inserted) {
        s.tape.playing = deck.playing;
        s.tape.recording = deck.recordingNow;
        // The deck names what it holds (a recording booted or inserted from
        // the menu too); the file loaded last stands in for a tape it does not name.
        s.tape.name = !deck.name.empty() ? fileNameOf(deck.name) : lastTapeFileName(session);
        // With a pitch of 55 the rate is 22,000 samples a second, so position 264,000 is second
        // 12. A pitch of 0 must not reach the division.
        const uint64_t rate = static_cast<uint64_t>(m->tapePitch.load()) * tapeSamplesPerSecondPerPitch;
        s.tape.seconds = rate == 0 ? 0 : static_cast<int>(deck.position / rate);
    }
    return s;
}

}  // namespace vexo
