#include "system/machine_setup.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "boards/board_table.h"
#include "host/platform.h"
#include "machine/device_events.h"
#include "machine/lifecycle.h"
#include "machine/memory_map.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "media/tape_deck_state.h"
#include "media/wave_port.h"
#include "sound/sound.h"
#include "system/port_tables.h"
#include "video/colour_table.h"
#include "video/frame_render.h"
#include "video/video_state.h"

namespace vexo {

void wireMachine(MachineContext& m) {
    m.videoWriteNotices.textWritten = textWritten;
    m.videoWriteNotices.planeWritten2000 = planeWritten2000;
    m.videoWriteNotices.planeWritten80b = planeWritten80b;
}

bool machineWired(MachineContext& m) {
    return m.videoWriteNotices.textWritten == textWritten && m.videoWriteNotices.planeWritten2000 == planeWritten2000 &&
           m.videoWriteNotices.planeWritten80b == planeWritten80b;
}

namespace {

// Until the session says otherwise, what a device reports is shown as a
// message box with the device's own caption and words.
MessageAnswer showDeviceEvent(MachineContext& m, const DeviceEvent& event) {
    return m.host().messageBox(event.caption, event.text, event.icon, event.buttons);
}

// What both kinds of creation add to the record: the device records, the
// MZ-2000 ports and latches, empty drives, the frame map and the colours.
void setUpDevices(MachineContext& m) {
    if (!m.video) m.video = std::make_shared<VideoState>();
    if (!m.tapeDeck) m.tapeDeck = std::make_shared<tape_deck_detail::TapeDeck>();
    if (!m.diskDrives) m.diskDrives = std::make_shared<DiskDrives>();
    if (!m.wavePort) m.wavePort = std::make_shared<WavePort>();
    if (!m.sound) m.sound = std::make_shared<SoundState>();
    if (!m.boards) m.boards = std::make_shared<BoardRack>(m);
    if (!m.deviceEvents.load()) m.deviceEvents.store(showDeviceEvent);
    installMz2000PortsAndLatches(m);
    clearWindArmed(m);
    resetDrives(m);
    buildFrameMap2000(m);
    updateColourTable(m);
    m.tapeSet.store(tapeInserted(m) ? 1 : 0);
}

}  // namespace

std::unique_ptr<MachineContext> makeMachine(Platform& host, int clockKhz) {
    std::unique_ptr<MachineContext> m(new (std::nothrow) MachineContext);
    if (!m) {
        std::fputs("No enough memory (memory)\n", stderr);
        std::exit(1);
    }
    m->hostPlatform = &host;
    initMachineState(*m, clockKhz);
    setUpDevices(*m);
    wireMachine(*m);
    return m;
}

}  // namespace vexo
