// The fuzz targets' machine, made once per process, and a bounded way to run
// a short Z80 routine on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boot/loader.h"
#include "fuzz_platform.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "media/tape_deck.h"
#include "snapshot/snapshot_file.h"
#include "system/machine_setup.h"

namespace vexo::fuzz {

inline MachineContext& fuzzMachine() {
    static const std::unique_ptr<MachineContext> m = [] {
        std::unique_ptr<MachineContext> made = makeMachine(fuzzPlatform(), 4000);
        made->videoWriteNotices = {};  // no frame to render into
        return made;
    }();
    return *m;
}

// Runs the loop's steps from the current PC until HALT or maxSteps
// instructions (tape timing depends on the T-states they count).
inline void runUntilHalt(int maxSteps) {
    MachineContext& m = fuzzMachine();
    m.cpu.halted.store(0);
    for (int i = 0; i < maxSteps; ++i) {
        if (m.cpu.halted.load()) return;
        step(m.cpu);
    }
}

// Puts a routine at `at` and runs it there (after any pending reset).
inline void runRoutine(const std::vector<uint8_t>& code, uint16_t at, int maxSteps) {
    MachineContext& m = fuzzMachine();
    if (m.cpu.pendingRequests.load()) acceptRequests(m.cpu);
    for (std::size_t i = 0; i < code.size(); ++i) m.mainRam[static_cast<uint16_t>(at + i)] = code[i];
    m.cpu.PC = at;
    runUntilHalt(maxSteps);
}

// Reads the tape input (8255 port B) `reads` times and halts:
//   LD BC,reads / loop: IN A,(E1h) / DEC BC / LD A,B / OR C / JR NZ,loop / HALT
inline std::vector<uint8_t> tapeReaderRoutine(uint16_t reads) {
    return {
        0x01, static_cast<uint8_t>(reads), static_cast<uint8_t>(reads >> 8), 0xDB, 0xE1, 0x0B, 0x78, 0xB1, 0x20, 0xF9,
        0x76};
}

// Loads a file through the loader, as the program does: a file of a loadable
// kind is loaded or refused with a message, never ignored.
inline LoadResult loadOrRefuse(const std::string& path) {
    const LoadResult result = loadFileChecked(fuzzMachine(), path);
    if (result == LoadResult::notLoadable) __builtin_trap();
    return result;
}

// Plays the tape in the deck while the tape reader routine runs, then takes
// the tape out.
inline void readTapeWhilePlaying() {
    MachineContext& m = fuzzMachine();
    m.processorHeld.store(0);
    startPlay(m);
    runRoutine(tapeReaderRoutine(250), 0xF000, 2500);
    resetTapeDeck(m);
}

}  // namespace vexo::fuzz
