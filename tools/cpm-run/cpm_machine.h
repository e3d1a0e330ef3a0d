// A minimal CP/M machine on the processor core: 64 KB of flat RAM installed
// as the 16 pages, BDOS functions 2 and 9 at 0x0005, and program end when the
// program jumps to 0x0000. Used by cpm-run and the processor benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/processor.h"

namespace cpm {

// The harness's processor.
extern vexo::Z80State cpu;

struct RunResult {
    bool finished = false;  // the program jumped to 0x0000
    uint64_t tStates = 0;
    uint64_t instructions = 0;  // counted only when asked for (slower)
    double hostSeconds = 0;
};

// Sets up the processor with flat RAM and loads the program at 0x0100.
// Returns false (with a message) when the file cannot be loaded.
bool loadProgram(const std::vector<uint8_t>& program, std::string& error);
// Where BDOS output goes; defaults to stdout.
void setOutput(void (*write)(char));
// Runs free-running until the program ends or maxTStates is reached (0 = no limit).
// runBudget, when given, runs each budget instead of the processor's own
// runBudget (the debugger's, while it watches).
RunResult run(uint64_t maxTStates, bool countInstructions, const std::function<void()>& runBudget = {});

}  // namespace cpm
