// Two processors in one process: each one's state is its own, and the
// handlers reach their machine through the bus context.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "cpu/processor.h"

namespace vexo::test {
namespace {

// A small machine: 64 KB of RAM, a number source on port 20h, a result latch
// on port 21h, and (when paged) the top page behind handlers.
struct Machine {
    Z80State cpu;
    std::array<uint8_t, 65536> ram{};
    uint32_t seed = 0;
    std::vector<uint8_t> outputs;
};

uint8_t nextNumber(void* context, uint8_t) {
    Machine& m = *static_cast<Machine*>(context);
    m.seed = m.seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(m.seed >> 16);
}
void latchResult(void* context, uint8_t, uint8_t value) { static_cast<Machine*>(context)->outputs.push_back(value); }
uint8_t readTopPage(void* context, uint16_t address) { return static_cast<Machine*>(context)->ram[address]; }
void writeTopPage(void* context, uint16_t address, uint8_t value) {
    static_cast<Machine*>(context)->ram[address] = value;
}

// Mixes numbers from port 20h into 8000h-FFFFh, E times over, then writes A
// to port 21h and halts.
constexpr uint8_t program[] = {
    0x1E, 0x06,        //        LD E,6
    0x21, 0x00, 0x80,  // outer: LD HL,8000h
    0x01, 0x00, 0x80,  //        LD BC,8000h
    0xDB, 0x20,        // inner: IN A,(20h)
    0x86,              //        ADD A,(HL)
    0x07,              //        RLCA
    0xAD,              //        XOR L
    0x77,              //        LD (HL),A
    0x23,              //        INC HL
    0x0B,              //        DEC BC
    0x78,              //        LD A,B
    0xB1,              //        OR C
    0x20, 0xF4,        //        JR NZ,inner
    0x1D,              //        DEC E
    0x20, 0xEB,        //        JR NZ,outer
    0x7E,              //        LD A,(HL) (HL = 0: the program's first byte)
    0x3A, 0xFF, 0xFF,  //        LD A,(FFFFh)
    0xD3, 0x21,        //        OUT (21h),A
    0x76,              //        HALT
};

struct Outcome {
    std::array<uint8_t, 65536> ram;
    std::vector<uint8_t> outputs;
    uint64_t tStates;
    uint16_t pc;
    uint8_t a, r;
};

std::unique_ptr<Machine> makeMachine(uint32_t seed, bool paged) {
    auto m = std::make_unique<Machine>();
    initProcessor(m->cpu, 4000);
    m->cpu.busContext = m.get();
    for (int p = 0; p < 16; ++p) setMemoryPage(m->cpu, p, m->ram.data() + p * 4096, nullptr, nullptr);
    if (paged) setMemoryPage(m->cpu, 15, nullptr, readTopPage, writeTopPage);
    setPortHandlers(m->cpu, 0x20, nextNumber, nullptr);
    setPortHandlers(m->cpu, 0x21, nullptr, latchResult);
    std::copy(std::begin(program), std::end(program), m->ram.begin());
    m->seed = seed;
    return m;
}

void runToHalt(Machine& m) {
    while (!m.cpu.halted.load()) {
        m.cpu.tStateBudget = 40000;
        runBudget(m.cpu);
    }
}

Outcome outcome(const Machine& m) {
    return Outcome{m.ram, m.outputs, getTotalTStates(m.cpu), m.cpu.PC, m.cpu.A, m.cpu.R};
}

void expectSame(const Outcome& a, const Outcome& b, const char* what) {
    EXPECT_TRUE(a.ram == b.ram) << what;
    EXPECT_EQ(a.outputs, b.outputs) << what;
    EXPECT_EQ(a.tStates, b.tStates) << what;
    EXPECT_EQ(a.pc, b.pc) << what;
    EXPECT_EQ(a.a, b.a) << what;
    EXPECT_EQ(a.r, b.r) << what;
}

TEST(Instances, TwoProcessorsInTwoThreadsEachGetTheirResultAlone) {
    struct Case {
        uint32_t seed;
        bool paged;
    };
    const Case cases[2] = {{1, false}, {77, true}};
    Outcome alone[2];
    for (int i = 0; i < 2; ++i) {
        auto m = makeMachine(cases[i].seed, cases[i].paged);
        runToHalt(*m);
        alone[i] = outcome(*m);
        ASSERT_EQ(alone[i].outputs.size(), 1u);
    }
    // Different inputs, different results: the comparison below can tell them apart.
    ASSERT_FALSE(alone[0].ram == alone[1].ram);

    std::unique_ptr<Machine> machines[2] = {makeMachine(cases[0].seed, cases[0].paged),
                                            makeMachine(cases[1].seed, cases[1].paged)};
    std::thread first([&] { runToHalt(*machines[0]); });
    std::thread second([&] { runToHalt(*machines[1]); });
    first.join();
    second.join();
    expectSame(outcome(*machines[0]), alone[0], "first");
    expectSame(outcome(*machines[1]), alone[1], "second");
}

}  // namespace
}  // namespace vexo::test
