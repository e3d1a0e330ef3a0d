// Reset, NMI and maskable interrupts in modes 0, 1 and 2; HALT and EI.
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
        uint8_t rGrowth;
    };
    const Case cases[] = {
        {2, 0x34, 13, 0xBEEF, 0x7FFE, 0},  // vector from I*256 + byte (bit 0 included)
        {2, 0x35, 13, 0xCABE, 0x7FFE, 0}, {1, 0x00, 13, 0x0038, 0x7FFE, 0},
        {0, 0xFF, 11, 0x0038, 0x7FFE, 1},  // RST 38h from the data bus
        {0, 0x00, 4, 0x1000, 0x8000, 1},   // NOP on the bus: PC unchanged
    };
    for (const Case& c : cases) {
        SetUp();
        cpu.I = 0x12;
        ram[0x1234] = 0xEF;
        ram[0x1235] = 0xBE;
        ram[0x1236] = 0xCA;
        cpu.PC = 0x1000;
        cpu.iff1 = cpu.iff2 = 1;
        cpu.interruptMode = c.mode;
        requestInterrupt(cpu, c.dataBus);
        EXPECT_EQ(acceptRequests(cpu), c.tStates) << int(c.mode);
        EXPECT_EQ(cpu.PC, c.pc) << int(c.mode);
        EXPECT_EQ(cpu.SP, c.sp);
        EXPECT_EQ(cpu.R, c.rGrowth);
        EXPECT_EQ(cpu.iff1 | cpu.iff2, 0);
        if (c.sp == 0x7FFE) {
            EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x1000);
        }
    }
}

TEST_F(InterruptTest, NmiKeepsIff1InIff2AndDropsMaskable) {
    cpu.iff1 = 1;
    cpu.iff2 = 0;
    cpu.PC = 0x2000;
    requestInterrupt(cpu, 0xFF);
    cpu.pendingRequests.fetch_or(requestNmiBit);
    EXPECT_EQ(acceptRequests(cpu), 11);
    EXPECT_EQ(cpu.PC, 0x66);
    EXPECT_EQ(cpu.iff1, 0);
    EXPECT_EQ(cpu.iff2, 1);
    EXPECT_EQ(cpu.pendingRequests.load(), 0u);
}

TEST_F(InterruptTest, DisabledRequestWaitsForEiWithoutCost) {
    cpu.interruptMode = 1;
    load(0x100, {0xF3, 0x76, 0x00, 0xFB, 0x00});  // DI; HALT; NOP; EI; NOP
    step(cpu);
    step(cpu);
    EXPECT_EQ(cpu.halted.load(), 1u);
    EXPECT_EQ(step(cpu), 4);  // halted step
    requestInterrupt(cpu, 0xFF);
    EXPECT_EQ(cpu.halted.load(), 0u);   // woken at the request
    EXPECT_EQ(acceptRequests(cpu), 0);  // refused while disabled, costs nothing
    EXPECT_EQ(step(cpu), 4);            // NOP after HALT
    EXPECT_EQ(cpu.PC, 0x103);
    EXPECT_EQ(step(cpu), 4);       // EI, no delay
    EXPECT_EQ(step(cpu), 13 + 4);  // accepted before the NOP after EI, then the NOP at 38h
    EXPECT_EQ(cpu.PC, 0x38 + 1);
    EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x104);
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
