// Direct tape images (.mti): the loader inserts the tape, then a short
// routine reads the tape input through 8255 port B while the deck plays.
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"
#include "fuzz_machine.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineContext& m = fuzz::fuzzMachine();
    const std::span<const uint8_t> bytes(data, size);
    const DirectTapeImage image = parseDirectTapeImage(bytes);
    if (image.tapeSamples.size() != size) __builtin_trap();
    fuzz::loadOrRefuse(fuzz::writeScratchFile("tape.mti", bytes));
    // A .mti that begins with RIFF is a cassette recording (its own target).
    if (looksLikeRecording(bytes)) {
        resetTapeDeck(m);
        return 0;
    }
    if (m.tapePitch.load() != image.tapeSettings.pitch) __builtin_trap();
    if (!tapeInserted(m)) __builtin_trap();
    fuzz::readTapeWhilePlaying();
    return 0;
}
