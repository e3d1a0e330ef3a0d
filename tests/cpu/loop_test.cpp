// The execution loop: budget, overshoot, halted steps and stop.
#include <array>

#include "cpu_fixture.h"

namespace vexo::test {
namespace {

class LoopTest : public CpuFixture {
protected:
    // 1000 T-states through the run loop, or through step() under the loop's budget rule.
    void runThousandTStates(bool loop) {
        if (loop) {
            cpu.tStateBudget = 1000;
            runBudget(cpu);
            return;
        }
        int64_t budget = 1000;
        while (budget > 0) {
            const int32_t t = step(cpu);
            budget = budget < t ? 0 : budget - t;
        }
    }
};

TEST_F(LoopTest, OvershootIsForgiven) {
    cpu.tStateBudget = 3;
    load(0, {0x3E, 0x01});  // LD A,n: 7 T-states
    const uint64_t before = getTotalTStates(cpu);
    EXPECT_EQ(runBudget(cpu), 1);
    EXPECT_EQ(getTotalTStates(cpu) - before, 7u);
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
    requestInterrupt(cpu, 0xFF);
    const uint64_t before = getTotalTStates(cpu);
    EXPECT_EQ(runBudget(cpu), 1);
    EXPECT_EQ(getTotalTStates(cpu) - before, 13u + 4u);
    EXPECT_EQ(cpu.tStateBudget, 0);
    EXPECT_EQ(cpu.PC, 0x39);
}

TEST_F(LoopTest, HaltedStepsCostFourWithoutFetching) {
    load(0x200, {0x76});
    cpu.tStateBudget = 40000;
    runBudget(cpu);
    EXPECT_EQ(cpu.halted.load(), 1u);
    EXPECT_EQ(cpu.PC, 0x201);
    // The HALT fetch and 9999 halted cycles, each a fetch the chip refreshes (mod 128).
    EXPECT_EQ(cpu.R, 10000 % 128);
    EXPECT_EQ(getTotalTStates(cpu), 40000u);
    EXPECT_EQ(cpu.tStateBudget, 0);
}

TEST_F(LoopTest, StopIsSeenOnlyBeforeABudget) {
    cpu.tStateBudget = 100;
    load(0, {0x18, 0xFE});
    requestStop(cpu);
    EXPECT_EQ(runBudget(cpu), 0);
    EXPECT_EQ(getTotalTStates(cpu), 0u);
    cpu.stopRequest.store(0);
    EXPECT_EQ(runBudget(cpu), 1);
    EXPECT_GE(getTotalTStates(cpu), 100u);
}

// Port 0x10 puts a handler page at 0x8000; port 0x11 puts the RAM back, loads
// B, adds to the T-state count and moves to a paged bus elsewhere; port 0x12
// makes the bus flat again. Each notes the PC it sees.
uint8_t pageEightRead(void*, uint16_t) { return 0xA5; }
std::vector<std::pair<uint16_t, uint8_t>> pageEightWrites;
void pageEightWrite(void*, uint16_t a, uint8_t v) { pageEightWrites.emplace_back(a, v); }
std::vector<uint16_t> pcAtPort;
uint8_t* remapRam = nullptr;
void remapPort(void* context, uint8_t port, uint8_t) {
    Z80State& cpu = *static_cast<Z80State*>(context);
    pcAtPort.push_back(cpu.PC);
    uint8_t* const ram = remapRam;
    if (port == 0x10) {
        setMemoryPage(cpu, 8, nullptr, pageEightRead, pageEightWrite);
    } else if (port == 0x11) {
        setMemoryPage(cpu, 8, ram + 0x8000, nullptr, nullptr);
        setMemoryPage(cpu, 12, ram + 0xC000, pageEightRead, nullptr);
        cpu.B = 0x42;
        cpu.totalTStates.store(cpu.totalTStates.load() + 100);
    } else {
        setMemoryPage(cpu, 12, ram + 0xC000, nullptr, nullptr);
    }
}

TEST_F(LoopTest, RunLoopAgreesWithStepAcrossPageChangesByHandlers) {
    const std::initializer_list<uint8_t> program = {
        0x3E, 0x11,        // LD A,11h
        0x32, 0x00, 0x80,  // LD (8000h),A     RAM
        0xD3, 0x10,        // OUT (10h),A      page 8 to the handlers
        0x3A, 0x00, 0x80,  // LD A,(8000h)     A5h from the handler
        0x32, 0x01, 0x80,  // LD (8001h),A     to the handler
        0xD3, 0x11,        // OUT (11h),A      page 8 back; B = 42h; page 12 read handler
        0x3A, 0x00, 0x80,  // LD A,(8000h)     11h from RAM
        0x48,              // LD C,B
        0x3A, 0x00, 0xC0,  // LD A,(C000h)     A5h from the handler
        0xD3, 0x12,        // OUT (12h),A      flat again
        0x3A, 0x00, 0xC0,  // LD A,(C000h)     RAM: 77h
        0x76,              // HALT
    };
    struct Outcome {
        uint8_t a, b, c;
        uint16_t pc;
        uint8_t r;
        uint64_t total;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        std::vector<uint16_t> pcs;
    };
    auto run = [&](bool loop) {
        SetUp();
        remapRam = ram;
        for (int port = 0x10; port <= 0x12; ++port) setPortHandlers(cpu, port, nullptr, remapPort);
        ram[0xC000] = 0x77;
        load(0x0100, program);
        pageEightWrites.clear();
        pcAtPort.clear();
        runThousandTStates(loop);
        return Outcome{cpu.A, cpu.B, cpu.C, cpu.PC, cpu.R, getTotalTStates(cpu), pageEightWrites, pcAtPort};
    };
    const Outcome stepped = run(false);
    const Outcome looped = run(true);
    EXPECT_EQ(stepped.a, 0x77);
    EXPECT_EQ(stepped.c, 0x42);
    EXPECT_EQ(stepped.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x8001, 0xA5}}));
    EXPECT_EQ(stepped.pcs, (std::vector<uint16_t>{0x0107, 0x010F, 0x0118}));
    EXPECT_EQ(looped.a, stepped.a);
    EXPECT_EQ(looped.b, stepped.b);
    EXPECT_EQ(looped.c, stepped.c);
    EXPECT_EQ(looped.pc, stepped.pc);
    EXPECT_EQ(looped.r, stepped.r);
    EXPECT_EQ(looped.total, stepped.total);
    EXPECT_EQ(looped.writes, stepped.writes);
    EXPECT_EQ(looped.pcs, stepped.pcs);
    EXPECT_EQ(cpu.halted.load(), 1u);
    EXPECT_EQ(ram[0x8000], 0x11);
}

// A page of another host block (no handler) and a handler page beside RAM:
// words that span them read and write each byte through its own page, in the
// loop as in step().
std::array<uint8_t, 4096> otherBlock;
std::vector<std::pair<uint16_t, uint8_t>> pageNineWrites;
uint8_t pageNineRead(void*, uint16_t a) { return static_cast<uint8_t>(0x90 | (a & 0x0F)); }
void pageNineWrite(void*, uint16_t a, uint8_t v) { pageNineWrites.emplace_back(a, v); }

TEST_F(LoopTest, RunLoopAgreesWithStepOnPagesOfOtherBlocksAndHandlers) {
    const std::initializer_list<uint8_t> program = {
        0x2A, 0xFF, 0x2F,        // LD HL,(2FFFh)   2FFF from RAM, 3000 from the other block
        0x22, 0xFE, 0x3F,        // LD (3FFEh),HL   into the other block
        0x31, 0x01, 0x90,        // LD SP,9001h
        0xE5,                    // PUSH HL         8FFF to RAM, 9000 to the handler
        0xED, 0x5B, 0xFF, 0x8F,  // LD DE,(8FFFh)  8FFF from RAM, 9000 from the handler
        0x3A, 0x05, 0x30,        // LD A,(3005h)
        0x76,                    // HALT
    };
    struct Outcome {
        uint16_t hl, de;
        uint8_t a, r;
        uint64_t total;
        std::array<uint8_t, 4096> other;
        uint8_t ram8fff;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
    };
    auto run = [&](bool loop) {
        SetUp();
        for (size_t i = 0; i < otherBlock.size(); ++i) otherBlock[i] = static_cast<uint8_t>(i * 7);
        setMemoryPage(cpu, 3, otherBlock.data(), nullptr, nullptr);
        setMemoryPage(cpu, 9, nullptr, pageNineRead, pageNineWrite);
        EXPECT_EQ(cpu.flatMemory, nullptr);
        ram[0x2FFF] = 0x34;
        load(0x0100, program);
        pageNineWrites.clear();
        runThousandTStates(loop);
        return Outcome{hl(), de(), cpu.A, cpu.R, getTotalTStates(cpu), otherBlock, ram[0x8FFF], pageNineWrites};
    };
    const Outcome stepped = run(false);
    const Outcome looped = run(true);
    EXPECT_EQ(stepped.hl, 0x0034);  // other block byte 0 is 0
    EXPECT_EQ(stepped.other[0xFFE], 0x34);
    EXPECT_EQ(stepped.other[0xFFF], 0x00);
    EXPECT_EQ(stepped.ram8fff, 0x34);  // PUSH: low byte 34 at 8FFF (RAM), high 00 at 9000 (the handler)
    EXPECT_EQ(stepped.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x9000, 0x00}}));
    EXPECT_EQ(stepped.de, 0x9034);  // E from RAM, D from the handler's read of 9000
    EXPECT_EQ(stepped.a, static_cast<uint8_t>(5 * 7));
    EXPECT_EQ(looped.hl, stepped.hl);
    EXPECT_EQ(looped.de, stepped.de);
    EXPECT_EQ(looped.a, stepped.a);
    EXPECT_EQ(looped.r, stepped.r);
    EXPECT_EQ(looped.total, stepped.total);
    EXPECT_TRUE(looped.other == stepped.other);
    EXPECT_EQ(looped.ram8fff, stepped.ram8fff);
    EXPECT_EQ(looped.writes, stepped.writes);
}

TEST_F(LoopTest, ZeroBudgetReturnsAtOnce) {
    cpu.tStateBudget = 0;
    EXPECT_EQ(runBudget(cpu), 1);
    EXPECT_EQ(getTotalTStates(cpu), 0u);
}

}  // namespace
}  // namespace vexo::test
