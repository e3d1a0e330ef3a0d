// Cassette recordings (.wav): the WAV reader and the decoder, the deck
// conversion, and the loader booting the recording through a file.
#include "formats/tape_recording.h"
#include "fuzz_machine.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    if (const auto decoded = decodeTapeRecording(bytes); decoded) {
        for (const DecodedTapeFile& file : decoded->files) {
            if (file.headerBlock.bytes.size() != tapeHeaderSize) __builtin_trap();
            // A data block that passed holds exactly the size the header gives (a
            // missing one is empty and failed).
            if (file.dataBlock.ok && file.dataBlock.bytes.size() != file.header.programSize) __builtin_trap();
            if (file.dataBlock.ok && !file.headerBlock.ok) __builtin_trap();
            if (file.ok() && file.mztBytes().size() != tapeHeaderSize + file.header.programSize) __builtin_trap();
            if (file.endSeconds < file.startSeconds || file.endSeconds > decoded->seconds + 1) __builtin_trap();
            (void)decodedFileName(1, file.header);
        }
        const auto deck = deckSamples(bytes, deckPolarity(*decoded));
        if (deck.size() > static_cast<std::size_t>(decoded->seconds * deckSampleRate) + 1) __builtin_trap();
    } else if (!deckSamples(bytes, std::vector<PolaritySpan>{}).empty()) {
        __builtin_trap();
    }
    // A recording is booted or refused with a message, never ignored.
    fuzz::loadOrRefuse(fuzz::writeScratchFile("tape.wav", bytes));
    fuzz::readTapeWhilePlaying();
    return 0;
}
