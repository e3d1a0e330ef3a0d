#include "hosts/posix/host_session.h"

#include <atomic>

#include "system/machine_setup.h"

namespace vexo {

namespace {

std::atomic<HostSession*> openSession{nullptr};

}  // namespace

HostSession::HostSession(Platform& host)
    : machine_(makeMachine(host, 4000)),
      session_(std::make_unique<Session>(*machine_)),
      debugger_(std::make_unique<DebugEngine>(machine_->cpu)),
      loop_(std::make_unique<EmulationLoop>(*session_, debugger_.get())) {
    openSession = this;
}

HostSession::~HostSession() {
    HostSession* self = this;
    openSession.compare_exchange_strong(self, nullptr);
}

HostSession& hostSessionParts() { return *openSession.load(); }
Session& hostSession() { return openSession.load()->session(); }
MachineContext& machine() { return openSession.load()->machine(); }
DebugEngine& hostDebugger() { return openSession.load()->debugger(); }
bool hostSessionOpen() { return openSession.load() != nullptr; }
MachineContext* machinePointer() {
    HostSession* open = openSession.load();
    return open ? &open->machine() : nullptr;
}

}  // namespace vexo
