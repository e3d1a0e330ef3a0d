// The media entries of the device hook table.
#include "system/media_hooks.h"

#include "machine/device_hooks.h"
#include "boot/boot_menu.h"
#include "media/disk_drives.h"
#include "media/floppy_controller.h"
#include "media/tape_deck.h"
#include "media/wave_port.h"

namespace vexo {

// Writes only the media fields of the shared table and leaves the video fields to
// installVideoHooks, so the two can run in either order. The assignments take no lock, so they
// must finish before another thread reads the table.
void installMediaHooks() {
    DeviceHooks& h = deviceHooks;
    h.deckPortA2000 = deckPortA2000;
    h.deckPortA80B = deckPortA80B;
    h.deckPortB = deckPortB;
    h.deckPortC = deckPortC;
    h.clearWindArmed = clearWindArmed;
    h.clearDeckSequence = clearDeckSequence;
    h.resetDrives = resetDrives;
    h.bootFromDisk = bootFromDisk;
    h.wakeBootMenu = wakeBootMenu;
    h.fdcIn = fdcPortIn;
    h.fdcOut = fdcPortOut;
    h.waveIn = wavePortIn;
    h.waveOut = wavePortOut;
}

}  // namespace vexo
