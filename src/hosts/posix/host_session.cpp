/*
 * Builds the machine first, because the session and debugger need it and the loop needs both;
 * members are destroyed in reverse.
 */
#include "hosts/posix/host_session.h"

#include "system/machine_setup.h"

namespace vexo {

HostSession::HostSession(Platform& host)
    : machine_(makeMachine(host, 4000)),
      session_(std::make_unique<Session>(*machine_)),
      debugger_(std::make_unique<DebugEngine>(machine_->cpu)),
      loop_(std::make_unique<EmulationLoop>(*session_, debugger_.get())) {}

HostSession::~HostSession() = default;

}  // namespace vexo
