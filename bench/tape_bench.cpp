// tape-bench: wall time of a boosted tape load. A Z80 routine reads a 30 KB
// program through port E1 from the wave part of a tape file (.mtw), with the
// boost clock at 20,000,000; each run and the median are printed in seconds.
// Usage: tape-bench [runs]   (default 5). Exits 1 when the loaded bytes are wrong.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "boot/loader.h"
#include "host/quiet_platform.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "media/tape_deck.h"
#include "system/machine_setup.h"
#include "tape_builders.h"

namespace {

using namespace vexo;

// Answers every message with OK and keeps a fake clock that sleeps advance,
// so the load never waits on the host.
class BenchPlatform : public QuietPlatform {
public:
    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon,
                             MessageButtons) override {
        std::fprintf(stderr, "message: %s: %s\n", caption.c_str(), text.c_str());
        return MessageAnswer::ok;
    }
};

// Refills the budget as the paced loop does: slices of the current clock
// (tStatesPerTick), or of 40000 T-states when it is 0. False if no HALT came.
bool runSlicesUntilHalt(MachineContext& m, int maxSlices = 1000000) {
    for (int i = 0; i < maxSlices; ++i) {
        const int32_t perTick = m.cpu.tStatesPerTick.load();
        m.cpu.tStateBudget += perTick == 0 ? 40000 : perTick;
        runBudget(m.cpu);
        if (m.cpu.halted.load()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (argc > 1) {
        runs = std::atoi(argv[1]);
        if (runs < 1) {
            std::fprintf(stderr, "usage: tape-bench [runs]\n");
            return 2;
        }
    }

    constexpr std::size_t size = 30 * 1024;
    constexpr uint16_t dest = 0x1000;
    const auto data = test::testData(size);
    const auto bytes = test::waveTapeFile(test::readerProgram(dest, size), data);
    const auto dir = std::filesystem::temp_directory_path() / "vexo_tape_bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.mtw").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    BenchPlatform host;
    std::vector<double> seconds;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        const std::unique_ptr<MachineContext> owned = makeMachine(host, 4000);  // a fresh machine for each run
        MachineContext& m = *owned;
        m.maxClockCount = 20'000'000;
        // Timed: from opening the tape file to the routine's HALT.
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = loadFile(m, path);
        const bool halted = loaded && runSlicesUntilHalt(m);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (!loaded) {
            std::fprintf(stderr, "run %d: the tape file did not load\n", run + 1);
            ok = false;
        } else if (!halted) {
            std::fprintf(stderr, "run %d: the reader did not halt\n", run + 1);
            ok = false;
        } else if (!std::equal(data.begin(), data.end(), m.mainRam + dest)) {
            std::fprintf(stderr, "run %d: the loaded bytes differ from the tape data\n", run + 1);
            ok = false;
        } else {
            seconds.push_back(elapsed.count());
            std::printf("run %d: %.3f s\n", run + 1, elapsed.count());
        }
        resetTapeDeck(m);  // closes the tape file
    }
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!ok) return 1;

    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    std::printf("median of %zu runs: %.3f s (30 KB boosted tape load; target under 2 s)\n", n, median);
    return 0;
}
