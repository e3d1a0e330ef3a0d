// Memory images (.dat): the parser, then the loader through a file.
#include <cstring>

#include "formats/tape_formats.h"
#include "fuzz_machine.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineContext& m = fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    const MemoryImage image = parseMemoryImage(bytes);
    if (image.program.size() > memoryImageMaxSize || image.program.size() > size) __builtin_trap();
    fuzz::loadOrRefuse(fuzz::writeScratchFile("image.dat", bytes));
    // The image lands at 0x0000, cut at 64 KB.
    if (std::memcmp(m.mainRam, data, image.program.size()) != 0) __builtin_trap();
    return 0;
}
