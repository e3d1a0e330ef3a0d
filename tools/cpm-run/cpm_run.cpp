// cpm-run: runs a CP/M .com file on the processor core.
//   cpm-run [--max-tstates N] [--stats] FILE.com
// Exit 0 when the program jumps to 0x0000, 2 when N T-states ran out or the
// arguments are wrong, 1 when the file cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpm-run/cpm_machine.h"

int main(int argc, char** argv) {
    uint64_t maxTStates = 0;
    bool stats = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-tstates") == 0 && i + 1 < argc) {
            char* end = nullptr;
            maxTStates = std::strtoull(argv[++i], &end, 10);
            if (!end || *end) {
                std::fprintf(stderr, "cpm-run: --max-tstates needs a number\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--stats") == 0) {
            stats = true;
        } else if (argv[i][0] == '-' || file) {
            std::fprintf(stderr, "usage: cpm-run [--max-tstates N] [--stats] FILE.com\n");
            return 2;
        } else {
            file = argv[i];
        }
    }
    if (!file) {
        std::fprintf(stderr, "usage: cpm-run [--max-tstates N] [--stats] FILE.com\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cpm-run: cannot open %s\n", file);
        return 1;
    }
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!cpm::loadProgram(program, error)) {
        std::fprintf(stderr, "cpm-run: %s: %s\n", file, error.c_str());
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const cpm::RunResult r = cpm::run(maxTStates, stats);
    std::fflush(stdout);
    if (stats) {
        std::fprintf(stderr, "T-states: %llu\ninstructions: %llu\nhost seconds: %.3f\n",
                     static_cast<unsigned long long>(r.tStates), static_cast<unsigned long long>(r.instructions),
                     r.hostSeconds);
    }
    return r.finished ? 0 : 2;
}
