// The machine's loop as hosts drive it: typed keys land at the same emulated
// moments whatever the host's rhythm, and the gate lets another thread in
// between two steps only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cpu/processor.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/posix/host_session.h"
#include "hosts/posix/machine_gate.h"
#include "key_log.h"
#include "machine/machine_context.h"
#include "session/text_to_keys.h"

namespace vexo::test {
namespace {

constexpr uint64_t second = 4000000;         // T-states at 4 MHz
constexpr uint64_t autoRepeat = second / 2;  // the machine's BASIC repeats a key held 0.51 s

// Types text through a fresh session's loop, driven in chunks of `chunk`
// T-states (a host's rhythm), and returns what the machine saw.
KeyLog typeInChunks(const std::string& text, uint64_t chunk) {
    HeadlessPlatform host;
    HostSession parts(host);
    host.setUiQueue(parts.session().uiQueue);
    MachineContext& m = parts.session().machine;
    KeyLog log;
    log.watch(m);
    m.processorHeld.store(0);
    EmulationLoop& loop = parts.loop();
    loop.typer().append(keysForText(text).steps);
    // Each host runs the same 10 s, in its own rhythm.
    for (uint64_t t = 0; t < 10 * second; t += chunk) loop.run(chunk);
    EXPECT_FALSE(loop.typer().busy()) << "all typed";
    log.stop();
    return log;
}

// The pasted line that repeated keys in Turbo and after a stalled window.
TEST(EmulationLoopTyping, KeysLandAtTheSameEmulatedMomentsWhateverTheHostsRhythm) {
    const std::string text = "10 PRINT \"SAVED BY VEXO\"\n40 PRINT\n";
    const KeyLog paced = typeInChunks(text, second / 100);        // a 10 ms host tick
    const KeyLog stalled = typeInChunks(text, 2 * second);        // a host that stalls for 2 s at a time
    const KeyLog turbo = typeInChunks(text, 250 * second / 100);  // 250x: 2.5 s in one 10 ms tick
    ASSERT_FALSE(paced.changes.empty());
    EXPECT_EQ(stalled.text(), paced.text());
    EXPECT_EQ(turbo.text(), paced.text());

    // No key stays down long enough to repeat, and each press is followed by
    // all keys up: a press per typed key, no more.
    const KeyLog::Presses presses = paced.presses();
    EXPECT_LT(presses.longestHold, autoRepeat);
    EXPECT_TRUE(presses.allReleased);
    EXPECT_EQ(presses.count, static_cast<int>(keysForText(text).steps.size()));
}

TEST(MachineGate, AnotherThreadGetsInOnlyBetweenTwoSteps) {
    MachineGate gate;
    std::atomic<bool> stop{false};
    std::atomic<int> inside{0};
    std::atomic<int> steps{0};
    std::atomic<bool> overlap{false};
    std::thread loop([&] {
        while (gate.enterForStep(stop)) {
            if (inside.fetch_add(1) != 0) overlap = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            steps.fetch_add(1);
            inside.fetch_sub(1);
            gate.leave();
        }
    });
    for (int i = 0; i < 200; ++i) {
        MachineGate::Scope scope(gate);
        MachineGate::Scope again(gate);  // entering again on the same thread only counts
        if (inside.fetch_add(1) != 0) overlap = true;
        inside.fetch_sub(1);
    }
    // A call that waits for another thread lets the loop go on meanwhile.
    {
        MachineGate::Scope scope(gate);
        const int before = steps.load();
        gate.releasedDuring([&] {
            while (steps.load() < before + 3) std::this_thread::yield();
        });
    }
    stop = true;
    gate.wake();
    loop.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_GT(steps.load(), 0);
}

}  // namespace
}  // namespace vexo::test
