#include "session/key_typer.h"

#include <algorithm>
#include <cmath>

#include "boot/tape_media.h"
#include "host/key_event.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "session/alt_keys.h"
#include "session/commands.h"
#include "session/screen_text.h"
#include "session/session.h"

namespace vexo {

namespace {

// Key timing in emulated seconds. The boot menu looks at the keys every
// 100 ms of wall time, so while it holds the processor keys stay down longer.
constexpr double menuKeyHold = 0.25, menuKeyGap = 0.15;
constexpr double modifierLead = 0.03;   // SHIFT before the key it changes
constexpr double lookAgain = 1.0 / 60;  // a waiting step looks again each frame

uint64_t ticks(double seconds, uint64_t rate) {
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(rate)));
}

}  // namespace

void KeyTyper::setKeyTiming(double hold, double gap) {
    keyHold_ = std::clamp(hold, minKeyHold, maxKeyHold);
    keyGap_ = std::max(gap, minKeyGap);
}

void KeyTyper::append(const std::vector<KeyStep>& steps) { steps_.insert(steps_.end(), steps.begin(), steps.end()); }

void KeyTyper::stop() {
    releaseHeld();
    steps_.clear();
    index_ = 0;
    phase_ = Phase::none;
    waitStarted_ = false;
    dueSet_ = false;
}

void KeyTyper::releaseHeld() {
    for (auto k = held_.rbegin(); k != held_.rend(); ++k) setMzKey(m_, *k, false);
    held_.clear();
}

std::string KeyTyper::waitingFor() const {
    if (busy() && steps_[index_].kind == KeyStep::Kind::waitText) return steps_[index_].text;
    return {};
}

// A step that waits for the machine: true once it is over.
bool KeyTyper::stepDone(const KeyStep& step, uint64_t now, uint64_t rate) {
    if (!waitStarted_) {
        waitStarted_ = true;
        waitBegan_ = now;
        tapeMoved_ = false;
        tapeStopped_ = false;
    }
    if (step.kind == KeyStep::Kind::waitText) {
        if (screenShows(session, step.text)) return true;
        return step.seconds > 0 && now - waitBegan_ >= ticks(step.seconds, rate);
    }
    // waitTapeIdle: the deck has played since the step began and then stood still long enough.
    const TapeDeckStatus deck = tapeDeckStatus(m_);
    const bool moving = deck.playing || deck.winding;
    if (moving) {
        tapeMoved_ = true;
        tapeStopped_ = false;
        return false;
    }
    if (!tapeMoved_) return false;
    if (!tapeStopped_) {
        tapeStopped_ = true;
        tapeStoppedAt_ = now;
    }
    return now - tapeStoppedAt_ >= ticks(step.seconds, rate);
}

void KeyTyper::advance(uint64_t now, uint64_t rate, bool menuHeld) {
    if (!dueSet_) {
        due_ = now;
        dueSet_ = true;
    }
    while (busy() && now >= due_) {
        const KeyStep& step = steps_[index_];
        if (phase_ == Phase::allDown) {
            releaseHeld();
            phase_ = Phase::none;
            due_ = now + ticks(menuHeld ? menuKeyGap : keyGap_, rate);
            ++index_;
            continue;
        }
        switch (step.kind) {
            case KeyStep::Kind::keys:
                if (step.altKey != PcKey::none) {
                    // A command of the window: it changes state or posts to
                    // the UI queue, as the window's Alt key does.
                    onAltKey(session, {step.altKey, KeyAction::press, true, false});
                    due_ = now + ticks(keyGap_, rate);
                    ++index_;
                    continue;
                }
                if (phase_ == Phase::none && step.keys.size() > 1) {
                    // Modifiers go down first, as a user's fingers do: a key
                    // scan that reads the modifier row before the key's row
                    // then sees both.
                    held_.assign(step.keys.begin(), step.keys.end() - 1);
                    for (MzKey k : held_) setMzKey(m_, k, true);
                    phase_ = Phase::modifiersDown;
                    due_ = now + ticks(modifierLead, rate);
                    return;
                }
                held_.push_back(step.keys.back());
                setMzKey(m_, step.keys.back(), true);
                phase_ = Phase::allDown;
                // {HOLD}: the step's own time; else the typer's.
                due_ = now + ticks(step.seconds > 0 ? step.seconds : menuHeld ? menuKeyHold : keyHold_, rate);
                break;
            case KeyStep::Kind::wait:
                due_ = now + ticks(step.seconds, rate);
                ++index_;
                break;
            case KeyStep::Kind::tape:
                ++index_;
                if (!insertTapeMedium(m_, step.text)) {
                    failure_ = "the tape " + step.text + " could not be put in the deck";
                    stop();
                    return;
                }
                if (tapesWritable_) setTapeWriteProtected(m_, false);
                break;
            case KeyStep::Kind::blankTape:
                ++index_;
                newBlankTape(m_);
                break;
            case KeyStep::Kind::disk:
                // As DISK > DRIVE N does: no reset; a file that cannot be
                // used has had its message and stops the typing.
                ++index_;
                if (!insertChosenImage(session, step.drive, step.text)) {
                    failure_ = "the disk image " + step.text + " could not be put into drive " +
                               std::to_string(step.drive + 1);
                    stop();
                    return;
                }
                break;
            case KeyStep::Kind::eject:
                ++index_;
                ejectDisk(m_, step.drive);
                break;
            case KeyStep::Kind::waitText:
            case KeyStep::Kind::waitTapeIdle:
                if (!stepDone(step, now, rate)) {
                    due_ = now + std::max<uint64_t>(ticks(lookAgain, rate), 1);
                    return;
                }
                waitStarted_ = false;
                ++index_;
                break;
        }
    }
}

std::vector<KeyStep> basicStartSteps() {
    std::vector<KeyStep> steps;
    KeyStep prompt;
    prompt.kind = KeyStep::Kind::waitText;
    prompt.text = "Ready";
    prompt.seconds = 10;  // an interpreter with another prompt gets the line all the same
    steps.push_back(prompt);
    const KeyScript load = parseKeyScript("LOAD\n");
    steps.insert(steps.end(), load.steps.begin(), load.steps.end());
    KeyStep loaded;
    loaded.kind = KeyStep::Kind::waitTapeIdle;
    loaded.seconds = 1.5;  // longer than the stop between a file's header and its data
    steps.push_back(loaded);
    prompt.seconds = 5;
    steps.push_back(prompt);
    const KeyScript run = parseKeyScript("RUN\n");
    steps.insert(steps.end(), run.steps.begin(), run.steps.end());
    return steps;
}

}  // namespace vexo
