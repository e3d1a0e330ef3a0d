// The cassette deck: plays 8-bit tape samples from a host file into the
// tape input (8255 port B bit 6).
//
// Tape time is emulated time: each port B read turns the T-states elapsed
// since the previous read into samples (tapePitch / 10000 samples per
// T-state), carrying the part of a sample left over, so a program polling the
// tape sees the same bits at any host speed and at any polling interval. While the deck plays, the processor runs flat
// out (the boost). Samples are read ahead from the file in 512 KB blocks; a cassette recording, converted once on
// insertion, plays from memory instead.
//
// Port handlers run on the processor thread; insertion and removal happen in
// the loader with the processor held. The deck's file and buffer are guarded
// by one mutex all the same, so a stray access from another thread is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/tape_recording.h"

namespace vexo {

struct MachineContext;

inline constexpr std::size_t tapeReadAheadSize = 0x80000;  // 512 KB
inline constexpr int tapeScratchSize = 65530;              // most samples one port B read consumes
inline constexpr const char* tapeEndCaption = "Vexo-Trun TapeDeck";
inline constexpr const char* tapeEndText = "テープの終わりに達しました";

// True when a tape is inserted.
bool tapeInserted(MachineContext& m);
// Makes an open file the tape (the deck owns and closes it), closing the previous tape.
void setTapeFile(MachineContext& m, std::FILE* file);
// Makes a converted recording the tape (formats/tape_recording.h), played
// from sample `start` of its stream at 24000 samples per second. Port B bit 6
// follows its edges at the exact position of the head, to the T-state; the
// stream gives the position, the length and the end. `name` is shown by the
// information screen. Closes the previous tape.
void setTapeRecording(MachineContext& m, DeckRecording recording, const std::string& name, std::size_t start);
// Removes the tape (closes its file).
void closeTape(MachineContext& m);
// Tape > Eject: the deck stops and the tape comes out.
void ejectTape(MachineContext& m);
// Tape > Rewind: the tape goes back to its start (a tape file with wave to
// the start of its wave); the deck stops.
void rewindTape(MachineContext& m);
// What is on the tape, one line a file, for the tape dialog (kept until the tape comes out).
void setTapeContents(MachineContext& m, std::vector<std::string> lines);
// Empties the read-ahead buffer.
void resetTapeBuffer(MachineContext& m);
// Copies up to n samples into dest from the read-ahead buffer (refilled from
// the file when empty); returns the count delivered, 0 at the tape's end.
int readTapeSamples(MachineContext& m, uint8_t* dest, int n);

// Deck control.
void startPlay(MachineContext& m);
void stopDeck(MachineContext& m);
// Port A written (before the latch is stored).
void deckPortA2000(MachineContext& m, uint8_t value);
void deckPortA80B(MachineContext& m, uint8_t value);
// Port B read: sets bits 3 (0 = moving), 4 (0 = the tape may be written
// on), 5 (0 = tape inserted) and 6 (tape data; while recording, what bit 7 writes).
uint8_t deckPortB(MachineContext& m, uint8_t portB);
// Port C written: with bit 5 set, windArmed = port A latch AND 2. Bit 6 = 0
// selects recording; while the motor runs then, each change of bit 7 is
// written onto the tape at the head's exact position (tape_recorder.cpp).
void deckPortC(MachineContext& m, uint8_t value, uint8_t latchE0);

// Recording. Tapes put into the deck are write-protected; a blank tape is not.
// A new, empty, writable tape ("New tape") in the deck.
void newBlankTape(MachineContext& m);
// Write protection on or off; false (and nothing changes) for a tape of raw
// samples (.mti, .mtw), which only plays.
bool setTapeWriteProtected(MachineContext& m, bool on);
// True when something was recorded since the tape went in or was last saved.
bool tapeHasUnsavedRecording(MachineContext& m);
void markTapeSaved(MachineContext& m);
// A copy of an in-memory tape (empty for a tape of raw samples or none).
DeckRecording tapeOnDeck(MachineContext& m);
void clearWindArmed(MachineContext& m);
void clearDeckSequence(MachineContext& m);

// Read-only views of the deck state (information screen, tests).
struct TapeDeckStatus {
    bool inserted = false;
    bool playing = false;
    bool winding = false;
    int deckSequence = 0;
    uint8_t windArmed = 0;
    uint8_t lastBit6 = 0;               // 0 or 0x40
    bool recording = false;             // the tape is a converted recording
    std::string name;                   // as shown by the information screen
    std::size_t position = 0;           // samples played since the tape's start
    std::size_t length = 0;             // samples on a recording; 0 for a tape file
    std::vector<std::string> contents;  // setTapeContents
    bool writeProtected = true;
    bool recordingNow = false;  // the head writes
    bool unsaved = false;       // tapeHasUnsavedRecording
};
TapeDeckStatus tapeDeckStatus(MachineContext& m);

// Returns the deck to its cold state: no tape, stopped, empty buffer (tests, shutdown).
void resetTapeDeck(MachineContext& m);

}  // namespace vexo
