// Tapes for the deck: cassette recordings booted or inserted, tape files
// inserted as the tape they were made from, and BASIC programs' tapes
// started with the interpreter the user named.
//
// A recording (.wav, or .mti beginning with RIFF) is decoded on the host
// first; booting it places its first file (a machine-code program) and
// starts it, and the recording stays in the deck just behind that file. A
// recording that does not decode leaves the machine untouched.
//
// A tape whose first file is BASIC text cannot start by itself: with a BASIC
// interpreter named (a tape file or recording whose first file boots), the
// interpreter is booted, the program's tape is put in the deck at its start,
// and the session is told to type LOAD and, once the tape has stopped, RUN.
#pragma once

#include <string>

namespace vexo {

struct MachineContext;

// A cassette recording: a .wav file, or a .mti file that begins with RIFF.
bool isTapeRecording(const std::string& path);

// Boots a recording (loadFile does this for one); false after a message when
// it did not start a program, the machine then as it was.
bool bootTapeRecording(MachineContext& m, const std::string& path);

// Inserts a recording into the deck at its start without a reset; false after
// a message when it cannot be read or holds no tape signal.
bool insertTapeRecording(MachineContext& m, const std::string& path);

// Puts any tape into the deck at its start without a reset, the deck stopped
// until the program starts the motor: a recording, a tape file (.mzt, played
// as the standard recording of its files), a tape file with wave (.mtw, its
// wave) or a direct tape image (.mti). False after a message when the file
// cannot be used; the deck then keeps its tape.
bool insertTapeMedium(MachineContext& m, const std::string& path);

// Starts a tape file (.mzt) whose first file is BASIC text, as a recording of
// it would start. False after a message.
bool startBasicTapeFile(MachineContext& m, const std::string& path);

// The BASIC interpreter used for tapes of BASIC text ("" for none).
void setBasicInterpreter(MachineContext& m, const std::string& path);
std::string basicInterpreter(MachineContext& m);

// True once after a BASIC program's tape was started with the interpreter:
// the session then types LOAD and RUN.
bool takeBasicProgramStarted(MachineContext& m);

}  // namespace vexo
