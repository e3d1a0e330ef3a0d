/*
 * Passes a function to the UI thread and blocks until it has run, inside the registered gate's
 * releasedDuring when a gate is set.
 */
#include "hosts/qt/ui_thread_calls.h"

#include <atomic>

#include "hosts/posix/machine_gate.h"

namespace vexo {

namespace {

std::atomic<MachineGate*> activeGate{nullptr};

}  // namespace

void setUiMachineGate(MachineGate* gate) { activeGate.store(gate); }

MachineGate* uiMachineGate() { return activeGate.load(); }

// Must not be called on context's own thread: a blocking queued call there deadlocks.
void waitOnUiThread(QObject* context, const std::function<void()>& f) {
    const auto call = [context, &f] { QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection); };
    if (MachineGate* gate = activeGate.load())
        gate->releasedDuring(call);
    else
        call();
}

}  // namespace vexo
