#include "session/subsystem_calls.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "session/application.h"
#include "session/menu_state.h"
#include "machine/machine_context.h"
#include "boot/boot_menu.h"
#include "media/disk_drives.h"
#include "boot/loader.h"
#include "system/media_hooks.h"
#include "snapshot/snapshot_file.h"
#include "sound/sound.h"
#include "system/video_hooks.h"

// The board loader joins the build when its folder has it.
#if __has_include("boards/board_table.h") && __has_include("boards/board_dialog.h")
#include "boards/board_dialog.h"
#include "boards/board_table.h"
#define VEXO_HAVE_BOARDS 1
#else
#define VEXO_HAVE_BOARDS 0
#endif

namespace vexo {

void reportUnavailable(const char* what) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(what).second) std::fprintf(stderr, "Vexo-Trun: %s is not available in this build\n", what);
}

void installSubsystemHooks() {
    installVideoHooks();
    installMediaHooks();
    installSoundHooks();
    fullScreenQuery = [] { return fullScreen.load() == 1; };
    snapshotLoader = [](const std::string& path) {
        loadSnapshot(path);  // reports its own failures
        // The restored mode and monitor show in the title and marks; the
        // start file is loaded on the boot thread, so this may be queued.
        requestMenuStateRefresh();
        return true;
    };
}

// ---- sound ----

void soundStartOutput() {
    if (soundOpen() == 0) return;  // no device: sound stays off silently
    soundCreateOutput(0);
    soundPlayOutput(0, 0, 0, 0, true);
}

void soundStopPlaying() { soundStopOutput(0); }
void soundShutdown() { soundClose(); }

void soundTimerTick() {
    if (const MachineContext* m = machinePointer()) soundFeed(0, *m);
}

void soundClockChanged(int kHz) { soundSetClock(kHz); }
void soundVolumeChanged(int volume) { soundSetVolume(volume); }
void soundEchoChanged(int level) { soundSetEchoLevel(level); }

// ---- boot thread ----

bool bootThreadAvailable() { return true; }

void bootThreadBody(const std::string& startFile) {
    setStartFileArgument(startFile);
    bootThreadMain(machine());
}

void raiseBootStop() { bootStopFlag.store(1); }
void signalBootEvent() { bootEvent.set(); }
bool bootStopPending() { return bootStopFlag.load() != 0; }

// ---- loader ----

bool loadFileAt(const std::string& path) { return loadFile(path); }

// ---- drives ----

bool driveHoldsImage(int drive) { return driveHasImage(drive); }
bool driveIsModified(int drive) { return driveModified(drive); }
std::string driveImageFile(int drive) { return driveImagePath(drive); }
bool insertDiskImage(int drive, const std::string& path, bool isD88) { return insertDisk(drive, path, isD88); }
bool writeBackDiskImage(int drive) { return writeBackDisk(drive); }
void ejectDiskImage(int drive) { ejectDisk(drive); }

// ---- snapshot ----

bool saveSnapshotFile(const std::string& path) { return saveSnapshot(path); }

// ---- boards ----

#if VEXO_HAVE_BOARDS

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

#else

void startBoards() { reportUnavailable("the extension board loader"); }
void stopBoards() {}
std::vector<BoardListing> boardListings() { return std::vector<BoardListing>(16); }
void openBoardSettings(int) { reportUnavailable("the extension board settings dialog"); }

#endif

}  // namespace vexo
