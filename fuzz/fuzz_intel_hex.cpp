// Intel HEX files: the parser and the store into a 64 KB memory, then the
// loader through a file.
#include <vector>

#include "formats/intel_hex.h"
#include "fuzz_machine.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    const IntelHexImage image = parseIntelHex(bytes);
    for (const HexRecord& record : image.records) {
        if (record.offset >= size || data[record.offset] != ':' || record.data.size() > 255) __builtin_trap();
    }
    for (const HexDiagnostic& d : image.diagnostics) {
        if (d.offset > size || d.line < 1) __builtin_trap();
    }
    static std::vector<uint8_t> memory(65536);
    storeIntelHex(image, memory);
    fuzz::loadOrRefuse(fuzz::writeScratchFile("program.hex", bytes));
    return 0;
}
