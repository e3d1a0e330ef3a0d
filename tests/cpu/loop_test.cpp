// The execution loop: budget, overshoot, halted steps, stop and pacing.
#include <chrono>
#include <thread>

#include "cpu_fixture.h"

namespace vexo::test {
namespace {

class LoopTest : public CpuFixture {};

TEST_F(LoopTest, OvershootIsForgiven) {
    cpu.tStateBudget = 3;
    load(0, {0x3E, 0x01});  // LD A,n: 7 T-states
    const uint64_t before = getTotalTStates();
    EXPECT_EQ(runBudget(), 1);
    EXPECT_EQ(getTotalTStates() - before, 7u);
    EXPECT_EQ(cpu.tStateBudget, 0);
    EXPECT_EQ(cpu.A, 1);
}

TEST_F(LoopTest, AcceptanceMayDriveBudgetNegativeUntilNextInstruction) {
    // IM 1 acceptance costs 13 with 5 left; the following NOP still runs.
    cpu.tStateBudget = 5;
    cpu.iff1 = cpu.iff2 = 1;
    cpu.interruptMode = 1;
    cpu.SP = 0x8000;
    ram[0x38] = 0x00;
    load(0x100, {0x00});
    requestInterrupt(0xFF);
    const uint64_t before = getTotalTStates();
    EXPECT_EQ(runBudget(), 1);
    EXPECT_EQ(getTotalTStates() - before, 13u + 4u);
    EXPECT_EQ(cpu.tStateBudget, 0);
    EXPECT_EQ(cpu.PC, 0x39);
}

TEST_F(LoopTest, HaltedStepsCostFourWithoutFetching) {
    load(0x200, {0x76});
    cpu.tStateBudget = 40000;
    runBudget();
    EXPECT_EQ(cpu.halted.load(), 1u);
    EXPECT_EQ(cpu.PC, 0x201);
    EXPECT_EQ(cpu.R, 1);  // only the HALT fetch counted
    EXPECT_EQ(getTotalTStates(), 40000u);
    EXPECT_EQ(cpu.tStateBudget, 0);
}

TEST_F(LoopTest, StopIsSeenOnlyBeforeABudget) {
    cpu.tStateBudget = 100;
    load(0, {0x18, 0xFE});
    requestStop();
    EXPECT_EQ(runBudget(), 0);
    EXPECT_EQ(getTotalTStates(), 0u);
    cpu.stopRequest.store(0);
    EXPECT_EQ(runBudget(), 1);
    EXPECT_GE(getTotalTStates(), 100u);
}

TEST_F(LoopTest, ZeroBudgetReturnsAtOnce) {
    cpu.tStateBudget = 0;
    EXPECT_EQ(runBudget(), 1);
    EXPECT_EQ(getTotalTStates(), 0u);
}

TEST_F(LoopTest, PacedThreadRunsOneTickPerReleaseAndRestartsAfterStop) {
    setClock(4000);
    load(0, {0x18, 0xFE});  // JR $: 12 T-states a step
    std::thread processor([] { runUntilStopped(); });
    // Wait until the thread declares that it waits; ticks before that are dropped.
    while (cpu.waitingForTick.load() == 0) std::this_thread::yield();
    EXPECT_EQ(getTotalTStates(), 0u);
    pacingTick();
    pacingTick();  // dropped: the processor is running or not yet waiting again
    while (cpu.waitingForTick.load() == 0) std::this_thread::yield();
    const uint64_t afterOne = getTotalTStates();
    EXPECT_GE(afterOne, 40000u);
    EXPECT_LT(afterOne, 40000u + 12u);
    requestStop();
    pacingTick();
    processor.join();  // the run ends at the stop request once the budget is spent
    EXPECT_EQ(cpu.stopRequest.load(), 1u);
}

TEST_F(LoopTest, FreeRunningModeNeverWaits) {
    setClock(0);
    load(0, {0x18, 0xFE});
    std::thread processor([] { runUntilStopped(); });
    while (getTotalTStates() < 200000) std::this_thread::yield();
    EXPECT_EQ(cpu.waitingForTick.load(), 0u);
    requestStop();
    processor.join();
}

TEST_F(LoopTest, MeasureHostSpeedReleasesOneSliceAndRestoresTheClock) {
    load(0, {0x18, 0xFE});
    std::thread processor([] {
        runUntilStopped();
        runUntilStopped();
    });
    while (cpu.waitingForTick.load() == 0) std::this_thread::yield();
    const uint64_t count = measureHostSpeed([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, 1000000u + 23u);
    EXPECT_EQ(cpu.tStatesPerTick.load(), 40000);
    // The first run ends at the next tick; the second begins with a reset and waits.
    pacingTick();
    while (cpu.waitingForTick.load() == 0) std::this_thread::yield();
    requestStop();
    pacingTick();
    processor.join();
}

}  // namespace
}  // namespace vexo::test
