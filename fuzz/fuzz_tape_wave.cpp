// Tape files with wave (.mtw): the loader places the program and inserts the
// tape, then a short routine reads the tape input through 8255 port B while
// the deck plays.
#include "formats/tape_formats.h"
#include "fuzz_machine.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    if (const auto tape = parseTapeFileWithWave(bytes); tape) {
        if (tape->tapeOffset > size || tape->tapeSamples.size() != size - tape->tapeOffset) __builtin_trap();
    }
    // A file of a loadable kind is loaded or refused with a message, never ignored.
    fuzz::loadOrRefuse(fuzz::writeScratchFile("tape.mtw", bytes));
    fuzz::readTapeWhilePlaying();
    return 0;
}
