// cpu-bench: runs the zexdoc exerciser's work on the processor core in the
// free-running mode and reports emulated MHz (T-states per host second) and
// instructions per second, as the median of several runs.
//
//   cpu-bench [--runs N] [--tstates T] [FILE.com]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpm-run/cpm_machine.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    uint64_t tStates = 4'000'000'000ULL;
    std::string file = std::string(VEXO_TESTDATA) + "/z80/zexdoc.com";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--tstates") && i + 1 < argc)
            tStates = std::strtoull(argv[++i], nullptr, 10);
        else
            file = argv[i];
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

    std::vector<double> mhz, ips;
    for (int r = 0; r < runs; ++r) {
        cpm::loadProgram(program, error);
        const cpm::RunResult result = cpm::run(tStates, false);
        const double m = double(result.tStates) / result.hostSeconds / 1e6;
        mhz.push_back(m);
        ips.push_back(double(result.tStates) * instructionsPerTState / result.hostSeconds);
        std::printf("run %d: %.0f MHz, %.0f M instructions/s (%.2f s)\n", r + 1, m, ips.back() / 1e6,
                    result.hostSeconds);
    }
    std::printf("median: %.0f emulated MHz, %.0f M instructions/s over %d runs of %llu T-states\n", median(mhz),
                median(ips) / 1e6, runs, static_cast<unsigned long long>(tStates));
    return 0;
}
