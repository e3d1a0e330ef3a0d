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
    // window closes at once: the host stops driving the machine's loop (no
    // step and no sound feed runs after it), then the sound output is
    // stopped and released synchronously.
    if (session.stopLoop) session.stopLoop();
    soundStop(session.machine);
    soundClose(session.machine);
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
