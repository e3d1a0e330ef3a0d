// Two machines in one process: each runs the demo on its own thread with its
// own keys, and shows exactly the frame it shows when it runs alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "boot/loader.h"
#include "cpu/processor.h"
#include "host/key_event.h"
#include "host/quiet_platform.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"
#include "video/colour_table.h"

namespace vexo {
namespace {

constexpr int64_t tStatesPerSecond = 4000000;  // the 4 MHz clock

void runFor(MachineContext& m, double seconds) {
    m.cpu.tStateBudget += static_cast<int64_t>(seconds * tStatesPerSecond);
    runBudget(m.cpu);
}

void typeKey(MachineContext& m, PcKey key) {
    keyEvent(m, {key, KeyAction::press});
    runFor(m, 0.08);
    keyEvent(m, {key, KeyAction::release});
    runFor(m, 0.08);
}

// The PC key of a capital letter, a digit, a space or a line end.
PcKey pcKeyOf(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<PcKey>(static_cast<int>(PcKey::a) + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<PcKey>(static_cast<int>(PcKey::digit0) + (c - '0'));
    return c == '\n' ? PcKey::enter : PcKey::space;
}

uint64_t frameHash(const MachineContext& m) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto add = [&h](const uint8_t* p, int n) {
        for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    add(m.frameImage, frameSize);
    add(m.textVram, textVramSize);
    return h;
}

// The demo from its tape file: past its title on one key, then the keys
// typed into its echo, then a second of emulated time.
uint64_t runDemo(Platform& host, const std::string& keys) {
    std::unique_ptr<MachineContext> m = makeMachine(host, 4000);
    createFrame(*m);
    if (!loadFile(*m, VEXO_SAMPLES_DIR "/demo.mzt")) return 0;
    m->processorHeld.store(0);
    runFor(*m, 2.0);
    typeKey(*m, PcKey::space);
    runFor(*m, 1.0);
    for (char c : keys) typeKey(*m, pcKeyOf(c));
    runFor(*m, 1.0);
    return frameHash(*m);
}

TEST(TwoMachines, EachShowsTheFrameItShowsAlone) {
    QuietPlatform host;
    const std::string keysA = "MZ\n2000", keysB = "80B\nHELLO";
    const uint64_t aloneA = runDemo(host, keysA);
    const uint64_t aloneB = runDemo(host, keysB);
    ASSERT_NE(aloneA, 0u) << "the demo did not load";
    ASSERT_NE(aloneA, aloneB) << "the keys typed must show on the screen";

    uint64_t sideA = 0, sideB = 0;
    std::thread a([&] { sideA = runDemo(host, keysA); });
    std::thread b([&] { sideB = runDemo(host, keysB); });
    a.join();
    b.join();
    EXPECT_EQ(sideA, aloneA);
    EXPECT_EQ(sideB, aloneB);
}

}  // namespace
}  // namespace vexo
