// Calls that another thread (the machine's loop) makes on the UI thread and
// waits for. The caller leaves the machine's gate while it waits, so the
// UI thread, which may need the machine before it gets to the call, never
// waits for a thread that waits for it.
#pragma once

#include <QObject>
#include <functional>

namespace vexo {

class MachineGate;

// The gate of the machine the window runs (null: none).
void setUiMachineGate(MachineGate* gate);
MachineGate* uiMachineGate();
// Runs f on context's thread (the UI thread) and waits for it, outside the gate.
void waitOnUiThread(QObject* context, const std::function<void()>& f);

}  // namespace vexo
