// A tape as the deck holds it (formats/tape_recording.h: its edges) turned
// back into the files users keep: a recording to play into a real machine,
// or the tape files decoded from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/tape_recording.h"

namespace vexo {

// The tape as levels at `rate`: the level port B bit 6 reads as 1 (what the
// machine wrote as 1 on port C bit 7) positive, as --encode-tape writes it;
// silence before the first edge and 0.1 s of it behind the tape.
std::vector<float> renderDeckTape(const DeckRecording& tape, uint32_t rate);

// The tape as a standard recording: 44.1 kHz, 8-bit mono WAV.
std::vector<uint8_t> deckTapeWave(const DeckRecording& tape);

// The files on the tape as one .mzt (each file's header and data in turn),
// decoded from its recording; every file that fails its checksums is named
// in `problems` and left out.
struct DeckTapeFiles {
    std::vector<uint8_t> mzt;
    int files = 0;
    std::vector<std::string> problems;
};
DeckTapeFiles deckTapeFiles(const DeckRecording& tape);

}  // namespace vexo
