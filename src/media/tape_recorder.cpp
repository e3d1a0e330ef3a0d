// The deck's recording side: while the motor runs and port C bit 6 is 0, each
// change of port C bit 7 becomes an edge of the tape at the head's exact
// position; what followed on the tape is erased from there on, as a real
// deck's erase head does. Only in-memory tapes (recordings, tape files put in
// as tapes, blank tapes) that are not write-protected take a recording.
#include <algorithm>
#include <cmath>

#include "cpu/processor.h"
#include "machine/machine_context.h"
#include "media/tape_deck_state.h"

namespace vexo {

using namespace tape_deck_detail;

namespace {

constexpr uint8_t highSample = 228, lowSample = 28;  // the levels of the deck's stream

// Bit 7 = 1 is what port B bit 6 reads back as 1: the low level of the stream.
bool levelOfWrite(uint8_t writeLevel) { return writeLevel == 0; }

bool shouldRecordLocked(const TapeDeck& d) {
    return d.inMemory && !d.writeProtected.load() && d.playing.load() != 0 && d.winding.load() == 0 && d.recordSelect;
}

bool lastLevelLocked(const TapeDeck& d) { return d.edges.empty() ? true : d.edges.back().high; }

void addEdgeLocked(TapeDeck& d, double at, bool high) {
    while (!d.edges.empty() && d.edges.back().at >= at) d.edges.pop_back();  // written over in the same instant
    if (lastLevelLocked(d) == high) return;
    d.edges.push_back(DeckEdge{at, high});
}

void beginLocked(TapeDeck& d, double position) {
    // The erase head: nothing of the old tape is left behind the head.
    const auto keep = std::upper_bound(d.edges.begin(), d.edges.end(), position,
                                       [](double p, const DeckEdge& e) { return p < e.at; });
    d.edges.erase(keep, d.edges.end());
    d.edgeCursor = 0;
    d.memory.resize(std::min(d.memory.size(), d.memoryPos));
    addEdgeLocked(d, position, levelOfWrite(d.writeLevel));
    d.recordingNow.store(true);
    d.unsaved.store(true);
}

void endLocked(TapeDeck& d, double position) {
    // The tape ends on an edge behind the last cycle, as the noise on a real
    // tape gives one: its last half as long as the half before it, so a
    // loader timing from rising edge to rising edge finds the cycle's end.
    const std::size_t n = d.edges.size();
    if (n >= 2 && d.edges[n - 1].high) {
        const double half = d.edges[n - 1].at - d.edges[n - 2].at;
        addEdgeLocked(d, std::min(position, d.edges[n - 1].at + half), false);
    }
    d.recordingNow.store(false);
}

}  // namespace

double tape_deck_detail::advanceWritingHeadLocked(MachineContext& m, TapeDeck& d, uint64_t now) {
    const uint64_t passed = (now - d.refTime) * m.tapePitch.load() + d.refFraction;
    const std::size_t n = static_cast<std::size_t>(passed / 10000);
    d.refTime = now;
    d.refFraction = passed % 10000;
    d.memoryPos += n;
    d.played = d.memoryPos;
    if (d.memory.size() < d.memoryPos) d.memory.resize(d.memoryPos, lastLevelLocked(d) ? highSample : lowSample);
    m.tapePositionTenths.store(static_cast<uint32_t>(d.played / 2400));
    m.tapeLengthTenths.store(static_cast<uint32_t>(d.memory.size() / 2400));
    return static_cast<double>(d.memoryPos) + static_cast<double>(d.refFraction) / 10000.0;
}

void tape_deck_detail::updateRecordingLocked(MachineContext& m, TapeDeck& d, uint64_t now) {
    const bool want = shouldRecordLocked(d);
    if (want == d.recordingNow.load()) return;
    if (want) {
        // The motor may have run for a while with the tape moving: the head is where time put it.
        beginLocked(d, advanceWritingHeadLocked(m, d, now));
    } else {
        endLocked(d, advanceWritingHeadLocked(m, d, now));
    }
}

void deckPortC(MachineContext& m, uint8_t value, uint8_t latchE0) {
    TapeDeck& d = deck(m);
    if (value & 0x20) d.windArmed = static_cast<uint8_t>(latchE0 & 0x02);
    std::lock_guard<std::mutex> lock(d.mutex);
    const uint64_t now = getTotalTStates(m.cpu);
    const uint8_t level = value & 0x80;
    if (d.recordingNow.load() && level != d.writeLevel)
        addEdgeLocked(d, advanceWritingHeadLocked(m, d, now), levelOfWrite(level));
    d.writeLevel = level;
    d.recordSelect = (value & 0x40) == 0;
    updateRecordingLocked(m, d, now);
}

void newBlankTape(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.file) std::fclose(d.file);
    d.file = nullptr;
    d.inMemory = true;
    d.memory.clear();
    d.memoryPos = 0;
    d.edges.clear();
    d.edgeCursor = 0;
    d.played = 0;
    d.name = "New tape";
    d.contents.clear();
    d.writeProtected.store(false);
    d.recordingNow.store(false);
    d.unsaved.store(false);
    d.refTime = getTotalTStates(m.cpu);
    d.refFraction = 0;
    noteTapeSet(m, d);
}

bool setTapeWriteProtected(MachineContext& m, bool on) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!on && !d.inMemory) return false;  // a tape of raw samples plays only
    d.writeProtected.store(on);
    updateRecordingLocked(m, d, getTotalTStates(m.cpu));
    return true;
}

bool tapeHasUnsavedRecording(MachineContext& m) { return deck(m).unsaved.load(); }

void markTapeSaved(MachineContext& m) { deck(m).unsaved.store(false); }

DeckRecording tapeOnDeck(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.inMemory) return {};
    return DeckRecording{d.memory, d.edges};
}

}  // namespace vexo
