/*
 * Runs a CP/M program by planting small Z80 stubs at 0x0000 and 0x0005 whose OUT instructions call
 * back into host functions. loadProgram must come first: it maps the RAM, hooks the two ports and
 * resets the registers and the end flag. run then drives the shared processor in passes until the
 * exit port's handler sets that flag or the T-state limit is met.
 */
#include "cpm-run/cpm_machine.h"

#include <chrono>
#include <cstdio>

#include "cpu/processor.h"

namespace cpm {

vexo::Z80State cpu;

namespace {

uint8_t ram[65536];
bool programEnded = false;
void (*outputChar)(char) = [](char c) { std::putchar(c); };

constexpr uint8_t bdosPort = 0xFF;
constexpr uint8_t exitPort = 0xFE;

// BDOS entry: OUT (FF),A then RET. C holds the function number.
void bdosCall(void*, uint8_t, uint8_t) {
    if (cpu.C == 2) {
        outputChar(static_cast<char>(cpu.E));
    } else if (cpu.C == 9) {
        uint16_t a = static_cast<uint16_t>((cpu.D << 8) | cpu.E);
        // The address wraps at 0xFFFF, and the count ends the loop after one trip through RAM if
        // no '$' is found.
        for (int n = 0; n < 65536 && ram[a] != '$'; ++n, a = static_cast<uint16_t>(a + 1))
            outputChar(static_cast<char>(ram[a]));
    }
}

// Only sets a flag; the JR in the boot stub holds the processor at 0x0000 until run looks at it.
void programExit(void*, uint8_t, uint8_t) { programEnded = true; }

}  // namespace

void setOutput(void (*write)(char)) { outputChar = write; }

bool loadProgram(const std::vector<uint8_t>& program, std::string& error) {
    // The limit is 65024 bytes, so the largest program ends at 0xFEFF.
    if (program.empty() || program.size() > 0x10000 - 0x0100 - 0x100) {
        error = "program is empty or too large for the transient program area";
        return false;
    }
    vexo::initProcessor(cpm::cpu, 4000);
    for (auto& b : ram) b = 0;
    for (int page = 0; page < 16; ++page) vexo::setMemoryPage(cpm::cpu, page, ram + page * 4096, nullptr, nullptr);
    vexo::setPortHandlers(cpm::cpu, bdosPort, nullptr, bdosCall);
    vexo::setPortHandlers(cpm::cpu, exitPort, nullptr, programExit);
    // 0x0000: OUT (FE),A ; JR 0x0000      warm boot ends the run
    const uint8_t boot[] = {0xD3, exitPort, 0x18, 0xFC};
    // 0x0005: OUT (FF),A ; RET            BDOS
    const uint8_t bdos[] = {0xD3, bdosPort, 0xC9};
    // The JR ends at 0x0004, and its displacement 0xFC (-4) leads back to 0x0000.
    for (unsigned i = 0; i < sizeof boot; ++i) ram[i] = boot[i];
    for (unsigned i = 0; i < sizeof bdos; ++i) ram[5 + i] = bdos[i];
    for (size_t i = 0; i < program.size(); ++i) ram[0x100 + i] = program[i];
    vexo::setClock(cpm::cpu, 0);
    cpm::cpu.PC = 0x0100;
    cpm::cpu.SP = 0xF000;
    cpm::cpu.pendingRequests.store(0);
    cpm::cpu.halted.store(0);
    programEnded = false;
    return true;
}

RunResult run(uint64_t maxTStates, bool countInstructions, const std::function<void()>& runBudget) {
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t begin = vexo::getTotalTStates(cpm::cpu);
    while (!programEnded) {
        const uint64_t used = vexo::getTotalTStates(cpm::cpu) - begin;
        // Tested only between passes, so a run can overshoot the limit by part of a pass.
        if (maxTStates && used >= maxTStates) break;
        if (countInstructions) {
            for (int i = 0; i < 10000 && !programEnded; ++i) {
                vexo::step(cpm::cpu);
                ++result.instructions;
            }
        } else {
            // The free-running mode: 40000 T-states a pass, no waiting.
            cpu.tStateBudget += 40000;
            if (runBudget)
                runBudget();
            else
                vexo::runBudget(cpm::cpu);
        }
    }
    result.finished = programEnded;
    result.tStates = vexo::getTotalTStates(cpm::cpu) - begin;
    result.hostSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace cpm
