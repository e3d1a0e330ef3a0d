// The processor thread's pacing: one budget per tick, holds that no tick
// slips past, and the park a hold waits for.
#include "hosts/posix/paced_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/quiet_platform.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "system/machine_setup.h"

namespace vexo::test {
namespace {

class PacingTest : public ::testing::Test {
protected:
    QuietPlatform host;
    std::unique_ptr<MachineContext> owned = makeMachine(host, 4000);
    MachineContext& m = *owned;
    Z80State& cpu = m.cpu;
    PacedProcessor pacing{cpu};
    std::thread processor;

    void SetUp() override { m.processorHeld.store(0); }  // a fresh machine is held until its boot

    // JR $ at 0 (12 T-states a step), run by a thread as the host runs it.
    void startProcessor() {
        m.mainRam[0] = 0x18;
        m.mainRam[1] = 0xFE;
        m.pacing.store(&pacing);
        processor = std::thread([this] { pacing.run(); });
        // Ticks before the run waits for one are dropped.
        while (cpu.waitingForTick.load() == 0) std::this_thread::yield();
    }

    void TearDown() override {
        if (processor.joinable()) {
            requestStop(cpu);
            pacing.tick();
            processor.join();  // the run ends at the stop request once the budget is spent
        }
        m.pacing.store(nullptr);
    }
};

TEST_F(PacingTest, OneBudgetPerTickAndTheRunEndsAtAStop) {
    startProcessor();
    EXPECT_EQ(getTotalTStates(cpu), 0u);
    pacing.tick();
    pacing.tick();  // dropped: the processor is running or not yet waiting again
    ASSERT_TRUE(pacing.waitUntilTickWait(std::chrono::seconds(5)));
    const uint64_t afterOne = getTotalTStates(cpu);
    EXPECT_GE(afterOne, 40000u);
    EXPECT_LT(afterOne, 40000u + 12u);
    requestStop(cpu);
    pacing.tick();
    processor.join();
    EXPECT_EQ(cpu.stopRequest.load(), 1u);
    EXPECT_TRUE(pacing.parked()) << "a run that ended is parked";
}

// A hold raised through the pacing and the timer's tick exclude each other:
// once the hold is up, no tick gives the waiting run another budget.
TEST_F(PacingTest, TickGivesNoBudgetOnceAHoldIsRaised) {
    startProcessor();
    std::atomic<uint32_t> held{0};
    EXPECT_EQ(pacing.raiseHold(held), 0u);
    EXPECT_FALSE(pacing.tickUnlessHeld(held));
    EXPECT_TRUE(pacing.parked());
    EXPECT_EQ(getTotalTStates(cpu), 0u) << "no budget ran";
    held.store(0);
    EXPECT_TRUE(pacing.tickUnlessHeld(held));
    EXPECT_TRUE(pacing.waitUntilTickWait(std::chrono::seconds(5)));
    EXPECT_GE(getTotalTStates(cpu), 40000u) << "released, one budget ran";
    EXPECT_EQ(pacing.raiseHold(held), 0u);
    EXPECT_EQ(pacing.raiseHold(held), 1u) << "returns the hold as it was";
}

// A hold returns once the running processor has parked at its next tick
// wait, and no tick gives it a budget while it is held: the caller may then
// change memory under it.
TEST_F(PacingTest, HoldReturnsOnceTheRunningProcessorHasParked) {
    startProcessor();
    pacing.tick();  // one budget of 40000 T-states
    EXPECT_EQ(holdProcessor(m), 0u);
    EXPECT_TRUE(pacing.parked());
    EXPECT_EQ(cpu.waitingForTick.load(), 1u) << "parked at its next tick wait";
    EXPECT_EQ(m.processorHeld.load(), 1u);
    EXPECT_FALSE(pacing.tickUnlessHeld(m.processorHeld));
}

// A hold ends a running budget at the next instruction boundary instead of
// waiting for its end, and the parked processor keeps no request of it.
TEST_F(PacingTest, HoldEndsALongBudgetAtTheNextInstruction) {
    startProcessor();
    cpu.tStatesPerTick.store(2'000'000'000);  // a budget of minutes
    pacing.tick();
    while (getTotalTStates(cpu) == 0) std::this_thread::yield();
    EXPECT_EQ(holdProcessor(m), 0u);
    EXPECT_TRUE(pacing.parked());
    EXPECT_LT(getTotalTStates(cpu), 1'000'000'000u) << "the budget was cut short";
    EXPECT_EQ(cpu.pendingRequests.load() & requestBudgetEndBit, 0u);
    // Released, the next tick runs a full budget again.
    cpu.tStatesPerTick.store(40000);
    const uint64_t before = getTotalTStates(cpu);
    m.processorHeld.store(0);
    EXPECT_TRUE(pacing.tickUnlessHeld(m.processorHeld));
    ASSERT_TRUE(pacing.waitUntilTickWait(std::chrono::seconds(5)));
    EXPECT_GE(getTotalTStates(cpu) - before, 40000u);
}

TEST_F(PacingTest, FreeRunningModeNeverWaits) {
    setClock(cpu, 0);
    m.mainRam[0] = 0x18;
    m.mainRam[1] = 0xFE;
    processor = std::thread([this] { pacing.run(); });
    while (getTotalTStates(cpu) < 200000) std::this_thread::yield();
    EXPECT_EQ(cpu.waitingForTick.load(), 0u);
    requestStop(cpu);
    processor.join();
}

// Without a pacing (no thread runs the processor) a hold takes effect at once.
TEST_F(PacingTest, WithoutAPacingAHoldIsRaisedAtOnce) {
    EXPECT_EQ(holdProcessor(m), 0u);
    EXPECT_EQ(m.processorHeld.load(), 1u);
    EXPECT_EQ(holdProcessor(m), 1u);
}

}  // namespace
}  // namespace vexo::test
