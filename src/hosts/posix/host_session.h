// The session a host runs: its machine, the session around it, the debugger
// that watches it and the loop that drives it. The desktop and the headless
// runner open one for each run and hand it to the host code that uses it.
#pragma once

#include <memory>

#include "debugger/engine.h"
#include "machine/machine_context.h"
#include "session/emulation_loop.h"
#include "session/session.h"

namespace vexo {

class HostSession {
public:
    // A fresh machine at 4000 kHz on host, with its session (the machine is session().machine).
    explicit HostSession(Platform& host);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    Session& session() { return *session_; }
    DebugEngine& debugger() { return *debugger_; }
    EmulationLoop& loop() { return *loop_; }

private:
    std::unique_ptr<MachineContext> machine_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<DebugEngine> debugger_;
    std::unique_ptr<EmulationLoop> loop_;
};

}  // namespace vexo
