// Reset, NMI and maskable interrupts in modes 0, 1 and 2; HALT and EI.
// Acceptance counts and behaviour from the Zilog Z80 CPU User Manual (UM0080:
// "Interrupt Response", HALT, EI, RETI, RETN); R counting the acknowledge
// cycle from Sean Young, "The Undocumented Z80 Documented" (v0.91), 6.1.
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

class InterruptTest : public CpuFixture {
protected:
    void SetUp() override {
        CpuFixture::SetUp();
        cpu.SP = 0x8000;
    }
};

TEST_F(InterruptTest, ResetWinsAndDropsTheInterrupt) {
    cpu.A = 0x12;
    cpu.SP = 0x4321;
    cpu.PC = 0x1234;
    cpu.iff1 = cpu.iff2 = 1;
    cpu.interruptMode = 2;
    requestInterrupt(cpu, 0x34);
    requestReset(cpu);
    EXPECT_EQ(acceptRequests(cpu), 0);
    EXPECT_EQ(cpu.PC, 0);
    EXPECT_EQ(cpu.iff1, 0);
    EXPECT_EQ(cpu.interruptMode, 0);
    EXPECT_EQ(cpu.pendingRequests.load(), 0u);
    EXPECT_EQ(cpu.A, 0x12);  // registers kept
    EXPECT_EQ(cpu.SP, 0x4321);
}

TEST_F(InterruptTest, ModesOfAcceptance) {
    struct Case {
        uint8_t mode;
        uint8_t dataBus;
        int32_t tStates;
        uint16_t pc;
        uint16_t sp;
    };
    const Case cases[] = {
        {2, 0x34, 19, 0xBEEF, 0x7FFE},  // vector from I*256 + byte (bit 0 included)
        {2, 0x35, 19, 0xCABE, 0x7FFE}, {1, 0x00, 13, 0x0038, 0x7FFE},
        {0, 0xFF, 13, 0x0038, 0x7FFE},  // RST 38h from the data bus: 11 + 2 wait states
        {0, 0x00, 6, 0x1000, 0x8000},   // NOP on the bus: 4 + 2, PC unchanged
    };
    for (const Case& c : cases) {
        SetUp();
        cpu.I = 0x12;
        ram[0x1234] = 0xEF;
        ram[0x1235] = 0xBE;
        ram[0x1236] = 0xCA;
        cpu.PC = 0x1000;
        cpu.R = 0x85;
        cpu.iff1 = cpu.iff2 = 1;
        cpu.interruptMode = c.mode;
        requestInterrupt(cpu, c.dataBus);
        EXPECT_EQ(acceptRequests(cpu), c.tStates) << int(c.mode);
        EXPECT_EQ(cpu.PC, c.pc) << int(c.mode);
        EXPECT_EQ(cpu.SP, c.sp);
        EXPECT_EQ(cpu.R, 0x86) << int(c.mode);  // the acknowledge is a fetch; bit 7 stays
        EXPECT_EQ(cpu.iff1 | cpu.iff2, 0);
        if (c.sp == 0x7FFE) {
            EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x1000);
            EXPECT_EQ(cpu.WZ, c.pc);
        }
    }
}

TEST_F(InterruptTest, NmiKeepsIff1InIff2AndLeavesTheMaskableWaiting) {
    cpu.iff1 = 1;
    cpu.iff2 = 0;
    cpu.interruptMode = 1;
    cpu.PC = 0x2000;
    requestInterrupt(cpu, 0xFF);
    cpu.pendingRequests.fetch_or(requestNmiBit);
    EXPECT_EQ(acceptRequests(cpu), 11);
    EXPECT_EQ(cpu.PC, 0x66);
    EXPECT_EQ(cpu.R, 1);
    EXPECT_EQ(cpu.iff1, 0);
    EXPECT_EQ(cpu.iff2, 1);
    // The NMI acknowledges nothing: the maskable request is still there, and
    // RETN (iff1 back from iff2) lets it in.
    EXPECT_EQ(cpu.pendingRequests.load(), requestInterruptBit);
    ram[0x66] = 0xED;
    ram[0x67] = 0x45;
    EXPECT_EQ(step(cpu), 14);
    EXPECT_EQ(cpu.PC, 0x2000);
    EXPECT_EQ(step(cpu), 13 + 4);  // accepted, then the NOP at 38h
    EXPECT_EQ(cpu.PC, 0x39);
}

// EI; RET is how handlers end: no interrupt comes between the two, in
// step() as in the run loop.
TEST_F(InterruptTest, NoMaskableInterruptRightAfterEi) {
    for (bool loop : {false, true}) {
        SetUp();
        cpu.interruptMode = 1;
        load(0x100, {0xFB, 0x00, 0x00});  // EI; NOP; NOP
        requestInterrupt(cpu, 0xFF);      // waiting while interrupts are disabled
        if (loop) {
            cpu.tStateBudget = 4 + 4 + 1;  // EI, NOP, then the acceptance
            runBudget(cpu);
        } else {
            EXPECT_EQ(step(cpu), 4);  // EI
            EXPECT_EQ(step(cpu), 4);  // the NOP after it, not the interrupt
            EXPECT_EQ(step(cpu), 13 + 4);
        }
        EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x102) << loop;
        EXPECT_EQ(cpu.PC, 0x39) << loop;
    }
}

// DI; HALT stops the processor: a maskable request does not wake it; the
// halted cycles are fetches (R counts them) of 4 T-states; an NMI ends it.
TEST_F(InterruptTest, HaltWithInterruptsDisabledStaysHalted) {
    for (bool loop : {false, true}) {
        SetUp();
        cpu.interruptMode = 1;
        load(0x100, {0xF3, 0x76});  // DI; HALT
        requestInterrupt(cpu, 0xFF);
        if (loop) {
            cpu.tStateBudget = 4 + 4 + 100 * 4;
            runBudget(cpu);
        } else {
            step(cpu);
            step(cpu);
            for (int i = 0; i < 100; ++i) EXPECT_EQ(step(cpu), 4);
        }
        EXPECT_EQ(cpu.halted.load(), 1u) << loop;
        EXPECT_EQ(cpu.PC, 0x102) << loop;
        EXPECT_EQ(cpu.R, 102) << loop;
        EXPECT_EQ(getTotalTStates(cpu), 408u) << loop;
        EXPECT_EQ(cpu.pendingRequests.load(), requestInterruptBit) << loop;

        cpu.pendingRequests.fetch_or(requestNmiBit);
        EXPECT_EQ(step(cpu), 11 + 4);  // the NMI, then the NOP at 66h
        EXPECT_EQ(cpu.halted.load(), 0u);
        EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x102);
    }
}

TEST_F(InterruptTest, ReturnFromInterruptCopiesIff2LikeRetn) {
    for (uint8_t second : {0x4D, 0x45, 0x5D}) {  // RETI, RETN, and an undocumented RETN
        SetUp();
        cpu.iff1 = 0;
        cpu.iff2 = 1;
        ram[0x8000] = 0x34;
        ram[0x8001] = 0x12;
        load(0, {0xED, second});
        EXPECT_EQ(step(cpu), 14);
        EXPECT_EQ(cpu.iff1, 1) << int(second);
        EXPECT_EQ(cpu.PC, 0x1234);
    }
}

TEST_F(InterruptTest, InterruptAfterHaltSavesTheNextAddress) {
    cpu.interruptMode = 1;
    cpu.iff1 = cpu.iff2 = 1;
    load(0x100, {0x76});
    step(cpu);
    step(cpu);
    requestInterrupt(cpu, 0);
    step(cpu);
    EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x101);
}

}  // namespace
}  // namespace vexo::test
