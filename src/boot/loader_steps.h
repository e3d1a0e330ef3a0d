// The loader's steps that the tape loading (tape_media.cpp) shares with the
// loader proper (loader.cpp). Internal to boot/.
#pragma once

#include <string>

#include "formats/tape_formats.h"

namespace vexo::loading {

// One message captioned "Prog".
void report(MachineContext& m, const std::string& text);
// Places a tape program as its header says (a jump to its start at 0x0000
// when it loads elsewhere); a short program loads with a message.
void placeTapeProgram(MachineContext& m, const TapeProgram& tape, const char* kindName);
// The path the title and the information screen name.
void rememberCurrentFile(MachineContext& m, const std::string& path);
// The reset every program load performs: processor held and reset, memory and
// video cleared, the mode's ports and an all-RAM map installed.
void resetForProgram(MachineContext& m);

}  // namespace vexo::loading
