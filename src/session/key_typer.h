// Types a key script on the emulated keyboard, on emulated time: both hosts
// drive it (the headless runner between slices, the window from a timer), so
// --keys, a BASIC program's LOAD and RUN, and pasted text all type the same way.
//
// The script's keys are the machine's own, pressed in the matrix as they are:
// the key table and its KEY menu options are for the PC's keys. Keys are held
// long enough for a program's key scan and released before auto-repeat
// starts (setKeyTiming; a {HOLD} step holds its keys as long as it says);
// modifiers go down a little before the key they change.
// {TAPE PATH} puts a tape into the deck there and then ({BLANKTAPE} a blank
// one), {DISK N PATH} an image into a drive and {EJECT N} takes it out; a
// tape or disk that cannot be used stops the typing with its message (failure()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine_context.h"
#include "session/key_script.h"
#include "session/session.h"

namespace vexo {

// The machine's BASIC takes every key held 15 ms or more with 10 ms or more
// between two presses of one key; from 0.51 s on a held key repeats.
inline constexpr double minKeyHold = 0.015, maxKeyHold = 0.5, minKeyGap = 0.01;
inline constexpr double defaultKeyHold = 0.08, defaultKeyGap = 0.06;

class KeyTyper {
    Session& session;    // whose window commands the Alt keys give
    MachineContext& m_;  // whose keys are pressed

public:
    explicit KeyTyper(Session& owner) : session(owner), m_(owner.machine) {}

    // How long each key is held and the gap after it, in emulated seconds
    // (kept within minKeyHold-maxKeyHold and from minKeyGap on).
    void setKeyTiming(double hold, double gap);
    double keyHold() const { return keyHold_; }
    // Queues steps behind those still to type.
    void append(const std::vector<KeyStep>& steps);
    // Drops what is left and releases the keys held.
    void stop();
    bool busy() const { return index_ < steps_.size(); }
    // Types what is due at emulated time `now` (T-states since any fixed
    // start), at `rate` T-states per emulated second. `menuHeld`: the boot
    // menu holds the processor and reads keys more slowly.
    void advance(uint64_t now, uint64_t rate, bool menuHeld);
    // When the next step is due (meaningful while busy).
    uint64_t due() const { return due_; }
    // Steps done and queued since the last stop, for a progress line.
    std::size_t done() const { return index_; }
    std::size_t total() const { return steps_.size(); }
    // Tapes that {TAPE} puts in may be written on (--tape-writable).
    void setTapesWritable(bool writable) { tapesWritable_ = writable; }
    // The message of a {TAPE} step that failed ("" when none did).
    const std::string& failure() const { return failure_; }
    // The text a {WAITTEXT} step waits for when typing ends now ("" when none).
    std::string waitingFor() const;

private:
    void releaseHeld();
    bool stepDone(const KeyStep& step, uint64_t now, uint64_t rate);

    std::vector<KeyStep> steps_;
    std::size_t index_ = 0;
    enum class Phase { none, modifiersDown, allDown } phase_ = Phase::none;
    std::vector<MzKey> held_;
    uint64_t due_ = 0;
    bool dueSet_ = false;  // due_ was set by this typer (else the first step is due at once)
    // A step that waits: when it began, and for the tape, what it has seen.
    bool waitStarted_ = false;
    uint64_t waitBegan_ = 0;
    bool tapeMoved_ = false;
    uint64_t tapeStoppedAt_ = 0;
    bool tapeStopped_ = false;
    std::string failure_;
    bool tapesWritable_ = false;
    double keyHold_ = defaultKeyHold, keyGap_ = defaultKeyGap;
};

// The steps that start a BASIC program whose tape is in the deck: wait for
// the interpreter's prompt, type LOAD, wait until the tape has played and
// stopped, then type RUN.
std::vector<KeyStep> basicStartSteps();

}  // namespace vexo
