// The threads a host runs for its machine: the processor (paced by the 10 ms
// tick, hosts/posix/paced_processor.h), the refresh (copies what the processor drew to the window) and the
// boot menu. The machine itself starts no thread; the host owns these.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cpu/processor.h"
#include "hosts/posix/paced_processor.h"
#include "machine/machine_context.h"

namespace vexo {

// Measures T-states the host runs in 10 ms of real time, giving the paced
// processor one budget at 100 MHz (sleepMs is the platform's sleep); 0
// after a few failed tries.
uint64_t measureHostSpeed(PacedProcessor& pacing, const std::function<void(int)>& sleepMs);

// The host's speed for the boot program (tests pass a fixed answer).
using HostSpeedMeasure = std::function<uint64_t(MachineContext& m)>;

// The boot thread's body: measures the host's speed, starts the machine
// (bootStartUp), then runs the menu's passes each time the menu is woken,
// until stopBootThread.
void runBootProgram(MachineContext& m, const HostSpeedMeasure& measure);

class MachineThreads {
public:
    MachineThreads() = default;
    MachineThreads(const MachineThreads&) = delete;
    MachineThreads& operator=(const MachineThreads&) = delete;
    ~MachineThreads();

    // Starts the three threads for m, with the processor's pacing plugged
    // into m; the boot menu first loads startFile.
    void start(MachineContext& m, const std::string& startFile);
    // The processor thread's pacing (valid once started).
    PacedProcessor& pacing() { return *pacing_; }
    // Ends the refresh and the boot menu threads and waits for them; the
    // processor goes on. Harmless when they are not running.
    void stopWorkers();
    // Ends the processor thread (after stopWorkers) and waits for it; false
    // when it did not answer within seconds and was left running (its
    // machine must then outlive the process).
    bool stopProcessor();

private:
    MachineContext* machine_ = nullptr;
    std::unique_ptr<PacedProcessor> pacing_;
    std::thread processor_, refresh_, boot_;
    std::atomic<bool> processorExit_{false};
    std::atomic<bool> processorDone_{false};
};

}  // namespace vexo
