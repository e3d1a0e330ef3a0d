// cpu-bench: runs the zexdoc exerciser's work on the processor core in the
// free-running mode and reports emulated MHz (T-states per second of the
// process's CPU time, so that other load on the host counts less) and
// instructions per second, as the median of several runs.
//
// Two cases: "flat", the 64 KB RAM as the program loader installs it, and
// "paged", the same with a read and write handler on the top page (handlers
// that reach the same RAM), as boards and video memory install them.
//
// --breakpoint ADDR runs each round twice, without and then with one debugger
// breakpoint at ADDR (hex), and prints both medians and their ratio.
//
//   cpu-bench [--runs N] [--tstates T] [--case flat|paged|both] [--breakpoint ADDR] [FILE.com]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpm-run/cpm_machine.h"
#include "cpu/processor.h"
#include "debugger/engine.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The top page's RAM, reached through handlers in the paged case.
uint8_t* topPage = nullptr;
uint8_t readTop(void*, uint16_t address) { return topPage[address & 0x0FFF]; }
void writeTop(void*, uint16_t address, uint8_t value) { topPage[address & 0x0FFF] = value; }

void installHandlerPage() {
    topPage = cpm::cpu.pages[15].memory;
    vexo::setMemoryPage(cpm::cpu, 15, topPage, readTop, writeTop);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    uint64_t tStates = 4'000'000'000ULL;
    std::string which = "both";
    long breakAt = -1;
    std::string file = std::string(VEXO_TESTDATA) + "/z80/zexdoc.com";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--tstates") && i + 1 < argc)
            tStates = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            which = argv[++i];
        else if (!std::strcmp(argv[i], "--breakpoint") && i + 1 < argc)
            breakAt = std::strtol(argv[++i], nullptr, 16) & 0xFFFF;
        else
            file = argv[i];
    }
    if (which != "flat" && which != "paged" && which != "both") {
        std::fprintf(stderr, "cpu-bench: --case takes flat, paged or both\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cpu-bench: cannot open %s\n", file.c_str());
        return 1;
    }
    const std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cpm::setOutput([](char) {});
    std::string error;

    // The instruction count of the same work, counted once (untimed).
    if (!cpm::loadProgram(program, error)) {
        std::fprintf(stderr, "cpu-bench: %s\n", error.c_str());
        return 1;
    }
    const cpm::RunResult counted = cpm::run(tStates, true);
    const double instructionsPerTState = double(counted.instructions) / double(counted.tStates);

    for (const char* name : {"flat", "paged"}) {
        if (which != "both" && which != name) continue;
        const bool paged = !std::strcmp(name, "paged");
        std::vector<double> mhz, ips, breakMhz;
        vexo::DebugEngine debugger(cpm::cpu);
        for (int r = 0; r < runs; ++r) {
            for (const bool withBreak : {false, true}) {
                if (withBreak && breakAt < 0) continue;
                cpm::loadProgram(program, error);
                if (paged) installHandlerPage();
                if (withBreak) debugger.addBreakpoint(static_cast<uint16_t>(breakAt));
                const std::clock_t start = std::clock();
                const cpm::RunResult result = withBreak
                                                  ? cpm::run(tStates, false, [&debugger] { debugger.runBudget(); })
                                                  : cpm::run(tStates, false);
                const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
                debugger.detach();
                const double m = double(result.tStates) / seconds / 1e6;
                (withBreak ? breakMhz : mhz).push_back(m);
                if (!withBreak) ips.push_back(double(result.tStates) * instructionsPerTState / seconds);
                std::printf("%s%s run %d: %.0f MHz, %.0f M instructions/s (%.2f s CPU, %llu T-states)\n", name,
                            withBreak ? " breakpoint" : "", r + 1, m,
                            double(result.tStates) * instructionsPerTState / seconds / 1e6, seconds,
                            static_cast<unsigned long long>(result.tStates));
            }
        }
        std::printf("%s median: %.0f emulated MHz, %.0f M instructions/s over %d runs of %llu T-states\n", name,
                    median(mhz), median(ips) / 1e6, runs, static_cast<unsigned long long>(tStates));
        if (!breakMhz.empty())
            std::printf("%s breakpoint median: %.0f emulated MHz, ratio to none %.3f\n", name, median(breakMhz),
                        median(breakMhz) / median(mhz));
    }
    return 0;
}
