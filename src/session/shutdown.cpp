#include "session/shutdown.h"

#include "boards/board_table.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "session/session.h"
#include "sound/sound.h"
#include "video/colour_table.h"

namespace vexo {

void shutdownApplication(Session& session) {
    if (session.shutDown.exchange(true)) return;  // the sequence runs once
    Platform& p = session.host();
    // Each step waits for what it depends on, never for a fixed time, so the
    // window closes at once: stopTimers returns once no tick runs any more
    // (no feed touches the sound output after it), the sound output is
    // stopped and released synchronously, and the host ends the refresh and
    // boot menu threads (the processor runs until finishApplication).
    p.stopTimers();
    soundStop(session.machine);
    soundClose(session.machine);
    if (session.stopWorkerThreads) session.stopWorkerThreads();
    session.keysToMachine.store(false);
    if (session.fullScreen.load() == 1) {
        p.setFullScreen(false);
        p.showCursor(true);
        session.fullScreen.store(0);
    }
    destroyFrame(session.machine);
    enterProgramFolder(session);
    unloadBoards(*session.machine.boards);
    session.running.store(false);
    p.quit(0);
}

}  // namespace vexo
