// The loader: every way of putting a host file into the machine (boot menu,
// start file, FILE menu, drag and drop) goes through loadFile.
//
// loadFile tells the kind from the extension (media/file_kinds.h), holds the
// processor, resets it, clears memory and video memory, reinstalls the
// current mode's port and memory map, installs the file and releases the
// processor, which starts at 0x0000. A direct tape image (.mti) only inserts
// a tape; the running program goes on.
//
// Placement of tape files (.mzt, .mtw): a machine-code program (attribute
// 0x01) with a load address other than 0x0000 goes to its load address, and
// a jump to its execution address at 0x0000 starts it; every other tape file
// goes to 0x0000 and starts there.
//
// Failures are reported in message boxes captioned "Prog"; the machine still
// starts (with cleared memory) unless the file was a direct tape image.
#pragma once

#include <string>

#include "formats/file_kinds.h"

namespace vexo {

inline constexpr const char* loaderCaption = "Prog";

// Loads a file of any loadable kind. False when the kind is not recognised
// (or the file cannot be opened), in which case nothing changed; true
// otherwise, even when the load itself failed with a message.
bool loadFile(const std::string& path);

// The start step shared with the boot menu's board path: releases the
// processor, leaves the menu, restores the palettes and the clock, and asks
// for a full redraw.
void startLoadedProgram();

// The boot menu's open-file dialogs; true with the path when a file was chosen.
bool chooseTapeFile(std::string& path);
bool chooseDiskFile(std::string& path);
bool chooseSnapshotFile(std::string& path);

}  // namespace vexo
