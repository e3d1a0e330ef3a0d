#include "session/subsystem_calls.h"

#include <string>

#include "boards/board_dialog.h"
#include "boards/board_table.h"
#include "boot/boot_menu.h"
#include "boot/loader.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "session/application.h"
#include "snapshot/snapshot_file.h"
#include "sound/sound.h"

namespace vexo {

// ---- sound ----

void soundStartOutput() {
    if (soundOpen(machine()) == 0) return;  // no device: sound stays off silently
    soundStart(machine());
}

void soundStopPlaying() { soundStop(machine()); }
void soundShutdown() { soundClose(machine()); }

void soundTimerTick() {
    if (const MachineContext* m = machinePointer()) soundFeed(*m);
}

void soundClockChanged(int kHz) { soundSetClock(machine(), kHz); }
void soundVolumeChanged(int volume) { soundSetVolume(machine(), volume); }
void soundEchoChanged(int level) { soundSetEchoLevel(machine(), level); }

// ---- boot thread ----

void bootThreadBody(const std::string& startFile) {
    setStartFileArgument(machine(), startFile);
    bootThreadMain(machine());
}

void raiseBootStop() { machine().bootStopFlag.store(1); }
void signalBootEvent() { machine().bootEvent.set(); }
bool bootStopPending() { return machine().bootStopFlag.load() != 0; }

// ---- loader ----

bool loadFileAt(const std::string& path) { return loadFile(machine(), path); }
bool insertTapeRecordingAt(const std::string& path) { return insertTapeRecording(machine(), path); }

// ---- drives ----

bool driveHoldsImage(int drive) { return driveHasImage(machine(), drive); }
bool driveIsModified(int drive) { return driveModified(machine(), drive); }
std::string driveImageFile(int drive) { return driveImagePath(machine(), drive); }
bool insertDiskImage(int drive, const std::string& path, bool isD88) {
    return insertDisk(machine(), drive, path, isD88);
}
bool writeBackDiskImage(int drive) { return writeBackDisk(machine(), drive); }
void ejectDiskImage(int drive) { ejectDisk(machine(), drive); }

// ---- snapshot ----

bool saveSnapshotFile(const std::string& path) { return saveSnapshot(machine(), path); }

// ---- boards ----

void startBoards() { loadBoards(); }
void stopBoards() { unloadBoards(); }

std::vector<BoardListing> boardListings() {
    std::vector<BoardListing> slots(boardSlotCount);
    for (int s = 0; s < boardSlotCount; ++s) {
        const std::optional<BoardDialogPage> page = boardDialogPage(s);
        if (!page) continue;
        BoardListing& b = slots[s];
        b.present = true;
        b.libraryName = page->dllName;
        b.boardName = page->boardName;
        b.comment = page->comment;
        b.portAddress = page->portAddress;
        b.copyright = page->copyright;
        b.url = page->url;
        b.mail = page->mail;
        for (int i = 0; i < 32; ++i)
            if (page->flags[i]) b.serviceFlags |= 1u << i;
    }
    return slots;
}

// The board's dialog gets no parent window: the toolkit's window is not a handle a board could use.
void openBoardSettings(int slot) { showBoardDialog(slot, nullptr); }

}  // namespace vexo
