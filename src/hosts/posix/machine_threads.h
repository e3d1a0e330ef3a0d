// The threads a host runs for its machine: the processor (paced by the 10 ms
// tick), the refresh (copies what the processor drew to the window) and the
// boot menu. The machine itself starts no thread; the host owns these.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "machine/machine_context.h"

namespace vexo {

class MachineThreads {
public:
    MachineThreads() = default;
    MachineThreads(const MachineThreads&) = delete;
    MachineThreads& operator=(const MachineThreads&) = delete;
    ~MachineThreads();

    // Starts the three threads for m; the boot menu first loads startFile.
    void start(MachineContext& m, const std::string& startFile);
    // Ends the refresh and the boot menu threads and waits for them; the
    // processor goes on. Harmless when they are not running.
    void stopWorkers();
    // Ends the processor thread (after stopWorkers) and waits for it; false
    // when it did not answer within seconds and was left running (its
    // machine must then outlive the process).
    bool stopProcessor();

private:
    MachineContext* machine_ = nullptr;
    std::thread processor_, refresh_, boot_;
    std::atomic<bool> processorExit_{false};
    std::atomic<bool> processorDone_{false};
};

}  // namespace vexo
