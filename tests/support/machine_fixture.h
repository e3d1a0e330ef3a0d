// A machine of the test's own with a recording platform, for the machine tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/quiet_platform.h"
#include "machine/boot_request.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine_test.h"
#include "system/machine_setup.h"
#include "system/port_tables.h"

namespace vexo::test {

// Answers every host call at once and records what the machine asked for.
class FakePlatform : public QuietPlatform {
public:
    std::vector<int> sleeps;
    std::vector<std::string> titles;
    std::map<int, bool> checks;
    int repaints = 0;

    MessageAnswer messageBox(const std::string&, const std::string&, MessageIcon, MessageButtons) override {
        return MessageAnswer::ok;
    }
    void setWindowTitle(const std::string& title) override { titles.push_back(title); }
    void setMenuChecked(Command command, bool checked) override { checks[command] = checked; }
    void requestRepaint() override { ++repaints; }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
};

// A machine of the test's own.
class MachineFixture : public MachineTest<FakePlatform> {
protected:
    IoLatches& latches() { return *m.ioLatches; }

    // Copies a program to main RAM at 0 and lets the pending reset start it there.
    void loadProgram(const std::vector<uint8_t>& code) {
        std::copy(code.begin(), code.end(), m.mainRam);
        requestReset(m.cpu);
    }

    // Runs the loop's steps until the processor halts with no request it
    // would accept (or the step limit): a halt ends only when one is accepted.
    void runUntilHalt(int maxSteps = 100000) {
        for (int i = 0; i < maxSteps; ++i) {
            const uint32_t pending = m.cpu.pendingRequests.load();
            const bool accepted =
                (pending & (requestResetBit | requestNmiBit)) || ((pending & requestInterruptBit) && m.cpu.iff1);
            if (m.cpu.halted.load() && !accepted) return;
            step(m.cpu);
        }
        FAIL() << "program did not halt";
    }
};

#ifdef MACHINE_PROGRAM_DIR
// An assembled test program from the build tree.
inline std::vector<uint8_t> program(const std::string& name) {
    std::ifstream in(std::string(MACHINE_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
#endif

}  // namespace vexo::test
