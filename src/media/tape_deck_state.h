// The deck's state, shared by the playing side (tape_deck.cpp) and the
// recording side (tape_recorder.cpp). Internal to media/.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "media/tape_deck.h"

namespace vexo::tape_deck_detail {

struct TapeDeck {
    std::mutex mutex;  // guards the tape, its position, the buffers and the recording state
    std::FILE* file = nullptr;
    // A converted recording is played from memory instead of a file.
    bool inMemory = false;
    std::vector<uint8_t> memory;
    std::size_t memoryPos = 0;
    // The recording's edges: bit 6 follows them at the head's exact position.
    std::vector<DeckEdge> edges;
    std::size_t edgeCursor = 0;  // the first edge past the last position looked at
    std::string name;
    std::vector<std::string> contents;
    long fileStart = 0;      // where a tape file's samples begin
    std::size_t played = 0;  // samples delivered since the tape's start
    // Flags read by other threads (information screen) as well.
    std::atomic<int> playing{0};
    std::atomic<int> winding{0};
    uint64_t refTime = 0;
    // The part of a sample that had passed at refTime, in 1/10000 sample:
    // carried so that the tape keeps time however often it is read.
    uint64_t refFraction = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(tapeReadAheadSize);
    int bufferFill = 0;
    int bufferPos = 0;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(tapeScratchSize);
    std::atomic<int> deckSequence{0};
    std::atomic<uint8_t> windArmed{0};
    std::atomic<uint8_t> lastBit6{0};
    // Recording (in-memory tapes only): port C bit 6 = 0 selects it, bit 7 is written.
    std::atomic<bool> writeProtected{true};
    bool recordSelect = false;
    uint8_t writeLevel = 0;                 // port C bit 7 as last written (0 or 0x80)
    std::atomic<bool> recordingNow{false};  // the head writes
    std::atomic<bool> unsaved{false};       // recorded since the tape was inserted or saved
};

TapeDeck& deck(MachineContext& m);
inline bool hasTape(const TapeDeck& d) { return d.file != nullptr || d.inMemory; }
// Publishes the tape's presence, name, position and length, for the information screen.
void noteTapeSet(MachineContext& m, const TapeDeck& d);
// The level under the head of a recording at a position in samples: true
// when high (port B bit 6 reads 0). High before the first edge.
bool recordingLevelLocked(TapeDeck& d, double position);

// Recording side: brings the recording in line with the deck's state (motor,
// winding, port C bit 6, write protection) at emulated time `now`, starting
// or ending it. Called with the mutex held after each change.
void updateRecordingLocked(MachineContext& m, TapeDeck& d, uint64_t now);
// While recording: moves the head to `now` (the tape grows under it) and
// returns its exact position in samples.
double advanceWritingHeadLocked(MachineContext& m, TapeDeck& d, uint64_t now);

}  // namespace vexo::tape_deck_detail
