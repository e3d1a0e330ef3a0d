// The engine on the test program: each kind of stop where the Z80 would be.
#include "debugger_fixture.h"
#include "machine/bus_handlers.h"
#include "machine/machine_context.h"

namespace vexo::test {

using EngineTest = DebuggerFixture;

TEST_F(EngineTest, BreakpointStopsBeforeTheInstructionEachTime) {
    const int id = engine.addBreakpoint(at("loop"));
    for (const int b : {3, 2, 1}) {
        const StopEvent e = runToStop();
        EXPECT_EQ(e.reason, StopReason::breakpoint);
        EXPECT_EQ(e.id, id);
        EXPECT_EQ(m.cpu.PC, at("loop"));
        EXPECT_EQ(m.cpu.B, b);
        EXPECT_EQ(e.describe(), "breakpoint " + std::to_string(id) + " at 0009");
        engine.resume();
    }
    // Disabled, it lets the program run to its end.
    engine.setEnabled(id, false);
    engine.addHaltBreakpoint();
    EXPECT_EQ(runToStop().reason, StopReason::halt);
}

TEST_F(EngineTest, ConditionalBreakpointStopsOnlyWhenTheRegistersMatch) {
    struct Case {
        const char* condition;
        int b;  // B at the stop, 0: no stop before the end
    };
    const Case cases[] = {{"A==0x20", 2}, {"a == 21h && B==3", 3}, {"B<2", 1}, {"A==$55", 0}, {"SP!=0x7FFC", 0}};
    for (const Case& c : cases) {
        SetUp();
        Condition condition;
        std::string error;
        ASSERT_TRUE(parseCondition(c.condition, condition, error)) << error;
        engine.addBreakpoint(at("inner"), condition);
        engine.addBreakpoint(at("done"));
        const StopEvent e = runToStop();
        EXPECT_EQ(e.reason, StopReason::breakpoint) << c.condition;
        EXPECT_EQ(m.cpu.PC, c.b ? at("inner") : at("done")) << c.condition;
        if (c.b) {
            EXPECT_EQ(m.cpu.B, c.b) << c.condition;
        }
        TearDown();
    }
}

TEST_F(EngineTest, BadConditionsAreRefusedWithAMessage) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {{"Q==1", "unknown register \"Q\""},
                          {"A==0x120", "bad value \"0x120\" for A"},
                          {"A", "no comparison in \"A\" (use ==, !=, <, <=, >, >=)"},
                          {"", "empty condition"},
                          {"HL==zz", "bad value \"zz\" for HL"}};
    for (const Case& c : cases) {
        Condition condition;
        std::string error;
        EXPECT_FALSE(parseCondition(c.text, condition, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(EngineTest, WatchpointCatchesAWriteIntoTextMemory) {
    const int id = engine.addWatchpoint(0xD000, 0xD7FF, false, true);
    const StopEvent e = runToStop();
    EXPECT_EQ(e.reason, StopReason::watchWrite);
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.address, 0xD005);
    EXPECT_EQ(e.value, 0x41);
    // Stopped after the store: the byte is in text memory, PC at the next instruction.
    EXPECT_EQ(m.textVram[5], 0x41);
    EXPECT_EQ(m.cpu.PC, 0x0013);
    EXPECT_EQ(e.describe(), "watchpoint " + std::to_string(id) + " write D005=41 at 0013");
    // Between slices the pages are the memory map's own again.
    EXPECT_EQ(m.cpu.pages[0xD].writeHandler, pageWrite<writeTextVram>);
}

TEST_F(EngineTest, PortBreakpointCatchesTheSpeakerBit) {
    const int id = engine.addPortBreakpoint(0xE3, 0xE3, false, true);
    const StopEvent e = runToStop();
    EXPECT_EQ(e.reason, StopReason::portOut);
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.address, 0xE3);
    EXPECT_EQ(e.value, 0x05);
    EXPECT_EQ(m.cpu.PC, 0x0017);
    // Port C bit 2, the speaker, is set by the bit set/reset word.
    EXPECT_EQ(latches().latchE2.load() & 0x04, 0x04);
    // A breakpoint on IN from E3 does not see an OUT.
    SetUp();
    engine.addPortBreakpoint(0xE0, 0xE3, true, false);
    engine.addHaltBreakpoint();
    EXPECT_EQ(runToStop().reason, StopReason::halt);
}

TEST_F(EngineTest, StepOverRunsACallToItsReturn) {
    engine.addBreakpoint(at("loop"));
    runToStop();
    const uint16_t sp = m.cpu.SP;
    engine.stepOver();
    const StopEvent e = runToStop();
    EXPECT_EQ(e.reason, StopReason::step);
    EXPECT_EQ(m.cpu.PC, at("after"));
    EXPECT_EQ(m.cpu.SP, sp);
    EXPECT_EQ(m.cpu.A, 0x21);  // outer ran: A = B + 1Eh with B = 3
    // Over an instruction that is not a call, it is one step.
    engine.stepOver();
    runToStop();
    EXPECT_EQ(m.cpu.PC, at("loop"));
    EXPECT_EQ(m.cpu.B, 2);
}

TEST_F(EngineTest, StepIntoAndStepOutFollowTheCalls) {
    engine.addBreakpoint(at("loop"));
    runToStop();
    engine.stepInto();
    runToStop();
    EXPECT_EQ(m.cpu.PC, at("outer"));
    engine.stepInto(3);
    runToStop();
    EXPECT_EQ(m.cpu.PC, at("inner"));
    // Out of inner: to the instruction after its call.
    engine.stepOut();
    EXPECT_EQ(runToStop().reason, StopReason::step);
    EXPECT_EQ(m.cpu.PC, at("back"));
    // Out of outer: back in the loop.
    engine.stepOut();
    runToStop();
    EXPECT_EQ(m.cpu.PC, at("after"));
    engine.removeAll();
    engine.runTo(at("done"));
    runToStop();
    EXPECT_EQ(m.cpu.PC, at("done"));
    EXPECT_EQ(m.cpu.B, 0);
}

TEST_F(EngineTest, TraceKeepsTheLastInstructionsWithRegistersAfter) {
    engine.setTraceLength(4);
    engine.addHaltBreakpoint();
    EXPECT_EQ(runToStop().reason, StopReason::halt);
    const std::vector<TraceEntry> entries = engine.trace();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.back().pc, at("done"));
    const std::string text = engine.traceText(3);
    EXPECT_EQ(text,
              "0017  3E 20        ld a,$20             AF=2008 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=8000\n"
              "0019  4F           ld c,a               AF=2008 BC=0020 DE=0000 HL=0000 IX=0000 IY=0000 SP=8000\n"
              "001A  76           halt                 AF=2008 BC=0020 DE=0000 HL=0000 IX=0000 IY=0000 SP=8000\n");
}

TEST_F(EngineTest, PauseStopsAndTheEngineStopsWatchingWhenIdle) {
    engine.pause();
    EXPECT_EQ(runToStop().reason, StopReason::pause);
    EXPECT_EQ(m.cpu.PC, 0);
    EXPECT_TRUE(engine.watching());
    engine.resume();
    EXPECT_FALSE(engine.watching());
    const int id = engine.addBreakpoint(0x1234);
    EXPECT_TRUE(engine.watching());
    engine.remove(id);
    EXPECT_FALSE(engine.watching());
}

TEST_F(EngineTest, InterruptBreakpointStopsAtTheHandler) {
    // IM 1 with interrupts enabled, spinning; the request is taken at 0038h.
    const std::vector<uint8_t> code = {0xED, 0x56, 0xFB, 0x18, 0xFE};
    loadProgram(code);
    const int id = engine.addInterruptBreakpoint();
    for (int i = 0; i < 3; ++i) {
        m.cpu.tStateBudget = 100;
        engine.runBudget();
    }
    requestInterrupt(m.cpu, 0xFF);
    const StopEvent e = runToStop();
    EXPECT_EQ(e.reason, StopReason::interrupt);
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(m.cpu.PC, 0x0038);
    EXPECT_EQ(m.cpu.iff1, 0);
}

}  // namespace vexo::test
