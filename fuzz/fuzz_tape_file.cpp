// Tape files (.mzt): the header parser, then the loader through a file.
#include "formats/tape_formats.h"
#include "fuzz_machine.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    if (const auto tape = parseTapeFile(bytes); tape) {
        // A file cut short may hold less program than its header promises, but never more.
        if (tape->program.size() > tape->header.programSize) __builtin_trap();
        // The program is a view into the input, not a copy, so it must lie between data and data +
        // size.
        if (!tape->program.empty() &&
            (tape->program.data() < data || tape->program.data() + tape->program.size() > data + size))
            __builtin_trap();
        (void)tapeFileName(tape->header);
        const auto header = writeTapeHeader(tape->header);
        if (!std::equal(header.begin(), header.end(), data)) __builtin_trap();
    }
    // The loader also gets the files the parser refused.
    fuzz::loadOrRefuse(fuzz::writeScratchFile("tape.mzt", bytes));
    return 0;
}
