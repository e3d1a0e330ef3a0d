// What a machine saw of its keyboard, instruction by instruction: every
// memory page reads as NOP through a handler that notes each change of the
// key matrix with the T-state count of the fetch that saw it, as a program's
// key scan would. One log watches at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/processor.h"
#include "machine/machine_context.h"

namespace vexo::test {

class KeyLog {
public:
    // Puts the NOP pages into m's processor; the log records from then on.
    void watch(MachineContext& m) {
        machine_ = &m;
        watching() = this;
        for (int page = 0; page < 16; ++page) setMemoryPage(m.cpu, page, nullptr, fetch, nullptr);
    }
    void stop() { watching() = nullptr; }

    using Rows = std::array<uint8_t, keyMatrixRows>;
    std::vector<std::pair<uint64_t, Rows>> changes;

    // "T-states: row=bits ..." a line for each change, the keys down only.
    std::string text() const {
        std::string out;
        for (const auto& [t, rows] : changes) {
            out += std::to_string(t) + ":";
            for (int r = 0; r < keyMatrixRows; ++r)
                if (rows[r] != 0xFF) out += " " + std::to_string(r) + "=" + std::to_string(rows[r]);
            out += "\n";
        }
        return out;
    }

    // The presses (any key down after none) and the longest time a key stayed down.
    struct Presses {
        int count = 0;
        uint64_t longestHold = 0;
        bool allReleased = true;
    };
    Presses presses() const {
        Presses p;
        uint64_t downSince = 0;
        bool down = false;
        for (const auto& [t, rows] : changes) {
            bool anyDown = false;
            for (uint8_t row : rows) anyDown |= row != 0xFF;
            if (anyDown && !down) {
                downSince = t;
                ++p.count;
            }
            if (!anyDown && down && t - downSince > p.longestHold) p.longestHold = t - downSince;
            down = anyDown;
        }
        p.allReleased = !down;
        return p;
    }

private:
    static KeyLog*& watching() {
        static KeyLog* log = nullptr;
        return log;
    }
    static uint8_t fetch(void*, uint16_t) {
        KeyLog& log = *watching();
        Rows rows;
        for (int r = 0; r < keyMatrixRows; ++r) rows[r] = log.machine_->keyMatrix[r].load(std::memory_order_relaxed);
        if (rows != log.last_) {
            log.changes.emplace_back(getTotalTStates(log.machine_->cpu), rows);
            log.last_ = rows;
        }
        return 0x00;
    }

    MachineContext* machine_ = nullptr;
    Rows last_{};
};

}  // namespace vexo::test
