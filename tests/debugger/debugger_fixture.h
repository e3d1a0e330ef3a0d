// A freshly created machine running the debugger's test program (target.asm,
// loaded at 0 with its z80asm label file), driven by the engine's runBudget on the test's
// thread, so the engine's slice runs as it runs on the processor thread.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "debugger/engine.h"
#include "machine/machine_context.h"
#include "machine_fixture.h"

namespace vexo::test {

inline std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DebuggerFixture : public MachineFixture {
protected:
    DebugEngine engine{m.cpu};
    SymbolTable labels;

    void SetUp() override {
        MachineFixture::SetUp();
        engine.detach();
        std::ifstream in(std::string(DEBUGGER_PROGRAM_DIR) + "/target.bin", std::ios::binary);
        const std::vector<uint8_t> code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(code.empty());
        loadProgram(code);
        const SymbolParse parsed = parseSymbols(readTextFile(std::string(DEBUGGER_PROGRAM_DIR) + "/target.lbl"));
        ASSERT_TRUE(parsed.errors.empty());
        labels = parsed.symbols;
        engine.symbols() = labels;
    }
    void TearDown() override {
        engine.detach();
        engine.symbols().clear();
        MachineFixture::TearDown();
    }

    uint16_t at(const char* label) const { return labels.find(label).value(); }

    // Runs budgets of 1000 T-states until the engine stops (or the limit).
    StopEvent runToStop(int budgets = 1000) {
        for (int i = 0; i < budgets && !engine.stopped(); ++i) {
            m.cpu.tStateBudget = 1000;
            engine.runBudget();
        }
        EXPECT_TRUE(engine.stopped()) << "the machine did not stop";
        return engine.lastStop();
    }
};

}  // namespace vexo::test
