/*
 * Forwards session calls to the subsystem functions, which mostly take the machine. Nearly all are
 * one call with arguments and result passed through, so checks are left to the function called.
 * Sound is opened and started together but stopped and closed by separate calls. Board calls other
 * than the start need no session and work by slot number or on the whole table.
 */
#include "session/subsystem_calls.h"

#include <string>

#include "boards/board_dialog.h"
#include "boards/board_table.h"
#include "boot/boot_menu.h"
#include "boot/loader.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "session/application.h"
#include "session/session.h"
#include "snapshot/snapshot_file.h"
#include "sound/sound.h"

namespace vexo {

// ---- sound ----

void soundStartOutput(Session& session) {
    if (soundOpen(session.machine) == 0) return;  // no device: sound stays off silently
    soundStart(session.machine);
}

// Stopping and releasing are two steps, in the order the shutdown sequence uses.
void soundStopPlaying(Session& session) { soundStop(session.machine); }
void soundShutdown(Session& session) { soundClose(session.machine); }

void soundTimerTick(Session& session) { soundFeed(session.machine); }

void soundClockChanged(Session& session, int kHz) { soundSetClock(session.machine, kHz); }
void soundVolumeChanged(Session& session, int volume) { soundSetVolume(session.machine, volume); }
void soundEchoChanged(Session& session, int level) { soundSetEchoLevel(session.machine, level); }

// ---- boot thread ----

// ---- loader ----

bool loadFileAt(Session& session, const std::string& path) { return loadFile(session.machine, path); }
bool insertTapeRecordingAt(Session& session, const std::string& path) {
    return insertTapeRecording(session.machine, path);
}

// ---- drives ----

bool driveHoldsImage(Session& session, int drive) { return driveHasImage(session.machine, drive); }
bool driveIsModified(Session& session, int drive) { return driveModified(session.machine, drive); }
std::string driveImageFile(Session& session, int drive) { return driveImagePath(session.machine, drive); }
// The caller decides the format: isD88 is passed on without a look at the file.
bool insertDiskImage(Session& session, int drive, const std::string& path, bool isD88) {
    return insertDisk(session.machine, drive, path, isD88);
}
bool writeBackDiskImage(Session& session, int drive) { return writeBackDisk(session.machine, drive); }
void ejectDiskImage(Session& session, int drive) { ejectDisk(session.machine, drive); }

// ---- snapshot ----

bool saveSnapshotFile(Session& session, const std::string& path) { return saveSnapshot(session.machine, path); }

// ---- boards ----

void startBoards(Session& session) { loadBoards(session.machine); }
void stopBoards() { unloadBoards(); }

std::vector<BoardListing> boardListings() {
    // One entry for each slot, empty ones included, so an index here is the slot number
    // openBoardSettings takes.
    std::vector<BoardListing> slots(boardSlotCount);
    for (int s = 0; s < boardSlotCount; ++s) {
        const std::optional<BoardDialogPage> page = boardDialogPage(s);
        // A slot without a page keeps the defaults, with present false.
        if (!page) continue;
        BoardListing& b = slots[s];
        b.present = true;
        // The listing's strings are its own copies, as the page goes at the end of this turn of
        // the loop.
        b.libraryName = page->dllName;
        b.boardName = page->boardName;
        b.comment = page->comment;
        b.portAddress = page->portAddress;
        b.copyright = page->copyright;
        b.url = page->url;
        b.mail = page->mail;
        // Flag i becomes bit i: flags 0 and 5 alone give 0x21. The 1u keeps the shift to bit 31
        // unsigned.
        for (int i = 0; i < 32; ++i)
            if (page->flags[i]) b.serviceFlags |= 1u << i;
    }
    return slots;
}

// The board's dialog gets no parent window: the toolkit's window is not a handle a board could use.
void openBoardSettings(int slot) { showBoardDialog(slot, nullptr); }

}  // namespace vexo
