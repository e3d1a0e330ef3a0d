#include "session/window_events.h"

#include "host/platform.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "session/alt_keys.h"
#include "session/commands.h"
#include "session/drop_plan.h"
#include "session/menu_state.h"
#include "session/session.h"
#include "session/shutdown.h"
#include "session/tape_saving.h"
#include "video/refresh.h"

namespace vexo {

namespace {

constexpr size_t dropPathLimit = 255;

void destroyWindow(Session& session) { shutdownApplication(session); }

}  // namespace

void checkMachineRequests(Session& session) {
    MachineContext* m = &session.machine;
    if (m == nullptr) return;
    if (m->resetRequest.load() == 1) {
        m->resetRequest.store(0);
        session.uiQueue.postCommand(commandResetSwitch);
    }
    if (m->iplRequest.load() == 1) {
        m->iplRequest.store(0);
        session.uiQueue.postCommand(commandIplSw);
    }
}

void onPaint(Session& session) {
    handlePaint(session.machine);
    checkMachineRequests(session);
}

void onFocusGained(Session& session) {
    session.keysToMachine.store(true);
    handleFocusGained(session.machine);
    checkMachineRequests(session);
}

void onActivate(Session& session, bool active) {
    if (active) {
        session.keysToMachine.store(true);
    } else {
        session.keysToMachine.store(false);
        releaseAllKeys(session.machine);
    }
    checkMachineRequests(session);
}

void onKeyboardLost(Session& session) {
    releaseAllKeys(session.machine);
    checkMachineRequests(session);
}

void onCommand(Session& session, Command command) {
    runCommand(session, command);
    checkMachineRequests(session);
}

void onMenuOpening(Session& session, int position) {
    if (position == diskPopupPosition) updateDriveMenu(session);
    checkMachineRequests(session);
}

void onDropFiles(Session& session, const std::vector<std::string>& paths) {
    const DropPlan plan = planDrop(paths);
    if (!plan.disks.empty()) {
        // Drives 2-4 first; the first disk then boots as one dropped disk does.
        for (size_t d = 1; d < plan.disks.size(); ++d) insertChosenImage(session, static_cast<int>(d), plan.disks[d]);
        loadChosenFile(session, plan.disks.front());
    } else if (!plan.load.empty()) {
        loadChosenFile(session, plan.load.substr(0, dropPathLimit));
    }
    if (!paths.empty()) {
        session.machine.frameChanged.store(1);
        refreshMenuState(session);  // a snapshot brings its mode and monitor back
    }
    checkMachineRequests(session);
}

bool onClose(Session& session) {
    // A modified disk image would be lost with the program: offer to write it
    // back. Every question is answered before anything is written, so Cancel
    // (also Escape and the question's close box) leaves every disk as it was.
    bool writeBack[4] = {};
    for (int d = 0; d < 4; ++d) {
        if (!driveHasImage(session.machine, d) || !driveModified(session.machine, d)) continue;
        const std::string question = "Drive " + std::to_string(d + 1) + " image is modified. Write back to \"" +
                                     driveImagePath(session.machine, d) + "\" ?";
        const MessageAnswer answer =
            session.host().messageBox("DISK UNIT", question, MessageIcon::question, MessageButtons::yesNoCancel);
        if (answer == MessageAnswer::cancel) {
            checkMachineRequests(session);
            return false;
        }
        writeBack[d] = answer == MessageAnswer::yes;
    }
    // A recording on the tape would be lost too.
    if (!offerToSaveTape(session)) {
        checkMachineRequests(session);
        return false;
    }
    for (int d = 0; d < 4; ++d) {
        if (writeBack[d] && !writeBackDisk(session.machine, d)) {  // its message was shown; keep the program open
            checkMachineRequests(session);
            return false;
        }
    }
    destroyWindow(session);
    return true;
}

bool onHostKey(Session& session, const HostKeyEvent& event) {
    if (session.keysToMachine.load() && keyEvent(session.machine, event)) return true;
    if (event.action != KeyAction::release && event.alt) {
        onAltKey(session, event);  // never passed on: Alt+F4 and the menu key stay ours
    } else {
        session.keysToMachine.store(true);
    }
    checkMachineRequests(session);
    return false;
}

void dispatchUiMessage(Session& session, const UiMessage& message) {
    switch (message.kind) {
        case UiMessageKind::command:
            onCommand(session, static_cast<Command>(message.value));
            break;
        case UiMessageKind::paint:
            onPaint(session);
            break;
        case UiMessageKind::close:
            onClose(session);
            break;
        case UiMessageKind::destroy:
            destroyWindow(session);
            break;
        case UiMessageKind::drop:
            onDropFiles(session, message.paths);
            break;
        case UiMessageKind::quit:
            break;  // the queue ends the loop itself
    }
}

}  // namespace vexo
