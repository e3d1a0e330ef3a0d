#include "session/application.h"

#include <filesystem>

#include "boards/board_table.h"
#include "boot/tape_media.h"
#include "host/platform.h"
#include "machine/interval_timer.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/commands.h"
#include "session/recent_files.h"
#include "session/session.h"
#include "session/turbo.h"
#include "session/ui_queue.h"
#include "session/window_events.h"
#include "sound/sound.h"
#include "system/machine_setup.h"
#include "video/colour_table.h"
#include "video/font.h"
#include "video/frame_render.h"

namespace vexo {

bool applicationRunning(Session& session) { return session.running.load(); }

void createWindowState(Session& session) {
    MachineContext& m = session.machine;
    createFrame(session.machine);
    m.tapePitch.store(60);
    m.tapeThreshold.store(138);
    m.soundMode.store(1);
    m.physicalView.store(0);
    selectRenderer2000(session.machine, m.physicalView.load(), 1);
    setInitialMenuState(session);
    if (soundOpen(m) != 0) soundStart(m);  // no device: sound stays off silently
    session.keysToMachine.store(true);
    session.host().acceptDroppedFiles(true);
    enterProgramFolder(session);
    loadBoards(*session.machine.boards);
    m.iplMenuActive.store(1);
}

void prepareMachine(Session& session) {
    MachineContext& m = session.machine;
    wireMachine(m);
    m.colourMonitor.store(0);
    m.graphicsFront = 0;
    m.processorHeld.store(1);
    session.modalDialogOpen.store(0);
    initIntervalTimer(session.machine);
    // A reset or IPL start the program asks for reaches the UI queue at once.
    m.requestNoticeOwner.store(&session);
    m.requestNotice.store([](void* owner) { checkMachineRequests(*static_cast<Session*>(owner)); });
}

void startApplication(Session& session, const StartOptions& options) {
    session.shutDown.store(false);
    session.programFolder = session.host().programFolder();
    enterProgramFolder(session);

    prepareMachine(session);
    setBasicInterpreter(session.machine, options.basicInterpreter);
    loadFonts(session.machine);

    session.uiQueue.setUiThread();
    session.uiQueue.setHandler([&session](const UiMessage& message) { dispatchUiMessage(session, message); });
    createWindowState(session);
    session.host().showWindow();

    // Start-up choices of the command line, as the menu commands would make them.
    if (options.colourDisplay) runCommand(session, commandColourDisplay);
    // The start mode is switched before the host starts the machine's threads, so the cold
    // start never overlaps the host-speed measurement or the start file's load.
    if (options.modeMz80b) onCommand(session, commandMz80b);

    std::error_code error;
    if (!options.startFile.empty() && std::filesystem::is_regular_file(options.startFile, error))
        noteFileLoaded(session, options.startFile);

    session.running.store(true);
}

void finishApplication(Session& session) {
    session.machine.requestNotice.store(nullptr);
    session.uiQueue.clear();
}

}  // namespace vexo
