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
// 0x01) loaded at 0x8000 or 0x0000 is a boot program, placed at 0x0000 and
// started there; one with any other load address goes there, and a jump to
// its execution address at 0x0000 starts it; every other tape file goes to
// 0x0000 and starts there.
//
// A cassette recording (.wav, or .mti beginning with RIFF) is decoded on the
// host first; its first file, when it is a good machine-code program, is
// placed by the rule above and started, and the recording stays in the deck
// just behind that file, so the program reads the following files itself.
// A recording that does not decode leaves the machine untouched. A tape
// whose first file is BASIC text boots the BASIC interpreter the user named
// (boot/tape_media.h).
//
// The file is read and checked whole before anything of the machine is
// touched: one that cannot be used (unreadable, a damaged header, a disk that
// is not a master diskette or larger than a drive holds) gets one message
// (captioned "Prog", "DISK UNIT" for disks) and leaves the machine, its drives
// and its tape as they were. A file that loads in part (a short program)
// loads with a message.
#pragma once

#include <string>

#include "boot/tape_media.h"  // recordings and tapes, which loadFile starts too
#include "formats/file_kinds.h"

namespace vexo {

struct MachineContext;

inline constexpr const char* loaderCaption = "Prog";

enum class LoadResult {
    notLoadable,  // not a kind the loader takes, or no regular file: nothing said, nothing changed
    refused,      // the file cannot be used: one message, nothing changed
    loaded,       // the machine starts the file (a direct tape image: the tape is in)
};
LoadResult loadFileChecked(MachineContext& m, const std::string& path);
// The same; true only when the file was loaded.
bool loadFile(MachineContext& m, const std::string& path);

// The start step shared with the boot menu's board path: releases the
// processor, leaves the menu, restores the palettes and the clock, and asks
// for a full redraw.
void startLoadedProgram(MachineContext& m);

// The boot menu's open-file dialogs; true with the path when a file was chosen.
bool chooseTapeFile(MachineContext& m, std::string& path);
bool chooseDiskFile(MachineContext& m, std::string& path);
bool chooseSnapshotFile(MachineContext& m, std::string& path);

}  // namespace vexo
