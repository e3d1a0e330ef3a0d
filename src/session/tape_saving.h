// Keeping what the machine recorded: the deck's tape written as a recording
// (.wav, 44.1 kHz 8-bit mono, to play into a real machine) or as a tape file
// (.mzt: the files decoded from it, each checked against its checksums).
#pragma once

#include <string>

namespace vexo {

struct Session;

struct TapeSaveResult {
    bool written = false;
    // What the user is told: where it went, files left out, or why nothing was written.
    std::string message;
};

// Writes the deck's tape to path, by its extension (.mzt; anything else is a
// .wav recording), through a temporary file. The tape counts as saved after.
TapeSaveResult saveTapeAs(Session& session, const std::string& path);

// Tape > "Save Tape As...": asks for the file (recording or tape file) and
// saves; the outcome goes to a message. True when it was written.
bool saveTapeWithDialog(Session& session);

// Before the tape leaves (eject, closing the program): a recording not yet
// saved is offered for saving, Yes / No / Cancel as for a modified disk.
// False when the user cancelled (or saving failed): the tape then stays.
bool offerToSaveTape(Session& session);

}  // namespace vexo
