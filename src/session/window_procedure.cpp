#include "session/window_procedure.h"

#include "host/platform.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "session/alt_keys.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/drop_plan.h"
#include "session/host_keys.h"
#include "session/menu_state.h"
#include "session/subsystem_calls.h"
#include "session/tape_saving.h"
#include "video/refresh.h"

namespace vexo {

namespace {

constexpr size_t dropPathLimit = 255;

void destroyWindow() { shutdownApplication(); }

}  // namespace

void checkMachineRequests() {
    MachineContext* m = machinePointer();
    if (m == nullptr) return;
    if (m->resetRequest.load() == 1) {
        m->resetRequest.store(0);
        uiQueue().postCommand(commandResetSwitch);
    }
    if (m->iplRequest.load() == 1) {
        m->iplRequest.store(0);
        uiQueue().postCommand(commandIplSw);
    }
}

void onPaint() {
    handlePaint(machine());
    checkMachineRequests();
}

void onFocusGained() {
    installKeyboardHook();
    handleFocusGained(machine());
    checkMachineRequests();
}

void onActivate(bool active) {
    if (active) {
        installKeyboardHook();
    } else {
        removeKeyboardHook();
        releaseAllKeys(machine());
    }
    checkMachineRequests();
}

void onKeyboardLost() {
    releaseAllKeys(machine());
    checkMachineRequests();
}

void onCommand(int command) {
    runCommand(command);
    checkMachineRequests();
}

void onInitMenuPopup(int position) {
    if (position == diskPopupPosition) updateDriveMenu();
    checkMachineRequests();
}

void onDropFiles(const std::vector<std::string>& paths) {
    const DropPlan plan = planDrop(paths);
    if (!plan.disks.empty()) {
        // Drives 2-4 first; the first disk then boots as one dropped disk does.
        for (size_t d = 1; d < plan.disks.size(); ++d) insertChosenImage(static_cast<int>(d), plan.disks[d]);
        loadChosenFile(plan.disks.front());
    } else if (!plan.load.empty()) {
        loadChosenFile(plan.load.substr(0, dropPathLimit));
    }
    if (!paths.empty()) {
        machine().frameChanged.store(1);
        refreshMenuState();  // a snapshot brings its mode and monitor back
    }
    checkMachineRequests();
}

bool onClose() {
    // A modified disk image would be lost with the program: offer to write it
    // back. Every question is answered before anything is written, so Cancel
    // (also Escape and the question's close box) leaves every disk as it was.
    bool writeBack[4] = {};
    for (int d = 0; d < 4; ++d) {
        if (!driveHoldsImage(d) || !driveIsModified(d)) continue;
        const std::string question =
            "Drive " + std::to_string(d + 1) + " image is modified. Write back to \"" + driveImageFile(d) + "\" ?";
        const MessageAnswer answer =
            platform().messageBox("DISK UNIT", question, MessageIcon::question, MessageButtons::yesNoCancel);
        if (answer == MessageAnswer::cancel) {
            checkMachineRequests();
            return false;
        }
        writeBack[d] = answer == MessageAnswer::yes;
    }
    // A recording on the tape would be lost too.
    if (!offerToSaveTape()) {
        checkMachineRequests();
        return false;
    }
    for (int d = 0; d < 4; ++d) {
        if (writeBack[d] && !writeBackDiskImage(d)) {  // its message was shown; keep the program open
            checkMachineRequests();
            return false;
        }
    }
    destroyWindow();
    return true;
}

bool onHostKey(const HostKeyEvent& event) {
    if (keyboardHookInstalled() && keyEvent(machine(), event)) return true;
    if (event.action != KeyAction::release && event.alt) {
        onAltKey(event);  // never passed on: Alt+F4 and the menu key stay ours
    } else {
        installKeyboardHook();
    }
    checkMachineRequests();
    return false;
}

void dispatchUiMessage(const UiMessage& message) {
    switch (message.kind) {
        case UiMessageKind::command:
            onCommand(message.value);
            break;
        case UiMessageKind::paint:
            onPaint();
            break;
        case UiMessageKind::close:
            onClose();
            break;
        case UiMessageKind::destroy:
            destroyWindow();
            break;
        case UiMessageKind::drop:
            onDropFiles(message.paths);
            break;
        case UiMessageKind::quit:
            break;  // the queue ends the loop itself
    }
}

}  // namespace vexo
