#include "system/machine_setup.h"

#include "machine/lifecycle.h"
#include "machine/memory_map.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "system/port_tables.h"
#include "video/colour_table.h"
#include "video/frame_render.h"

namespace vexo {

void wireMachine() {
    videoWriteNotices.textWritten = textWritten;
    videoWriteNotices.planeWritten2000 = planeWritten2000;
    videoWriteNotices.planeWritten80b = planeWritten80b;
}

bool machineWired() {
    return videoWriteNotices.textWritten == textWritten && videoWriteNotices.planeWritten2000 == planeWritten2000 &&
           videoWriteNotices.planeWritten80b == planeWritten80b;
}

MachineContext& createMachine(int clockKhz) {
    MachineContext& m = createMachineState(clockKhz);
    installMz2000PortsAndLatches();
    clearWindArmed();
    resetDrives();
    buildFrameMap2000();
    updateColourTable();
    m.tapeSet.store(tapeInserted() ? 1 : 0);
    return m;
}

}  // namespace vexo
