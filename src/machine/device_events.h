// What the machine's devices have to tell the user, or ask: they report an
// event to their machine and carry on with the answer; the session decides
// how to show it (a message box in the window, a line in a headless run).
#pragma once

#include <string>

#include "host/platform.h"

namespace vexo {

struct MachineContext;

enum class DeviceEventKind {
    tapeEnded,             // the deck played past the end of the tape
    waveFileNotOpened,     // the diagnostic wave port could not open its file
    diskProblem,           // a disk image cannot be used as asked
    modifiedDiskReplaced,  // a question: write back the modified image first?
    fontNotLoaded,         // no usable font file
    snapshotNotSaved,
    snapshotNotLoaded,  // the file could not be read, or only in part
    saveFileReplaced,   // a question: replace a file that is not ours?
};

// The event and the words for it; `buttons` says whether it is a question.
struct DeviceEvent {
    DeviceEventKind kind;
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::none;
    MessageButtons buttons = MessageButtons::ok;
};

// Called on the thread of the device that reports; returns the answer.
using DeviceEventHandler = MessageAnswer (*)(MachineContext& m, const DeviceEvent& event);

// Reports to the machine's handler; with none, a notice is taken as read and
// a question as answered No.
MessageAnswer reportDeviceEvent(MachineContext& m, const DeviceEvent& event);

}  // namespace vexo
