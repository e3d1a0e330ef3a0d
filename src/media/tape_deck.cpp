// The cassette deck: tape file, read-ahead buffer, motor control and the
// sample-to-bit conversion of port B.
#include "media/tape_deck.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "cpu/processor.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "media/tape_deck_state.h"

namespace vexo {

namespace tape_deck_detail {

// The reference is valid only once m.tapeDeck points to a deck: nothing here tests for null. The
// recording side in tape_recorder.cpp reaches the same object through this function.
TapeDeck& deck(MachineContext& m) { return *m.tapeDeck; }

}  // namespace tape_deck_detail

using namespace tape_deck_detail;

namespace {

// Tenths of a second at the standard speed (24000 samples per second).
uint32_t tenths(std::size_t samples) {
    // Rounds down: 60000 samples give 25, 2399 give 0. The cap keeps the result within the 32 bits
    // of the published value.
    return static_cast<uint32_t>(std::min<std::size_t>(samples / 2400, UINT32_MAX));
}

}  // namespace

// Copies the tape's facts into the context, so that a reader of those fields need not take the
// deck's mutex. Callers hold d.mutex, and the name's mutex is taken inside it; code that needs
// both must keep this order or it can deadlock.
void tape_deck_detail::noteTapeSet(MachineContext& m, const TapeDeck& d) {
    m.tapeSet.store(hasTape(d) ? 1 : 0);
    m.tapePositionTenths.store(tenths(d.played));
    m.tapeLengthTenths.store(d.inMemory ? tenths(d.memory.size()) : 0);
    std::lock_guard<std::mutex> lock(m.tapeNameMutex);
    const std::string name = hasTape(d) ? d.name : std::string();
    // A name that is too long is cut, leaving room for the final zero.
    const std::size_t n = std::min(name.size(), sizeof m.tapeName - 1);
    std::memcpy(m.tapeName, name.data(), n);
    m.tapeName[n] = 0;
}

namespace {

// Needs d.mutex held. Drops either kind of tape and puts write protection back on. An unsaved
// recording is lost here without a question, so callers must ask tapeHasUnsavedRecording
// beforehand. The motor flags and the processor clock stay as they are; stopping the deck is
// stopDeck's work.
void closeFileLocked(MachineContext& m, TapeDeck& d) {
    if (d.file) std::fclose(d.file);
    d.file = nullptr;
    d.inMemory = false;
    d.memory = {};
    d.memoryPos = 0;
    d.edges = {};
    d.edgeCursor = 0;
    d.played = 0;
    d.name.clear();
    d.contents.clear();
    d.fileStart = 0;
    d.writeProtected.store(true);
    d.recordingNow.store(false);
    d.unsaved.store(false);
    noteTapeSet(m, d);
}

// n must be positive, which readSamplesLocked has checked. memoryPos must not pass memory.size(),
// or the unsigned subtraction would wrap round to a huge count; at the end of the tape the two are
// equal and the result is 0.
int readMemoryLocked(TapeDeck& d, uint8_t* dest, int n) {
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), d.memory.size() - d.memoryPos);
    std::memcpy(dest, d.memory.data() + d.memoryPos, count);
    d.memoryPos += count;
    return static_cast<int>(count);
}

int readSamplesLocked(MachineContext& m, TapeDeck& d, uint8_t* dest, int n) {
    // The lambda gives the paths one common exit, so the position below is brought up to date
    // whichever source delivered the samples, and also when none did.
    const int count = [&] {
        if (n <= 0) return 0;
        if (d.inMemory) return readMemoryLocked(d, dest, n);
        if (!d.file) return 0;
        // The file is read only when the buffer is empty. A short read just makes a smaller block;
        // 0, at the end of the file or on a read error, counts as the end of the tape.
        if (d.bufferFill == 0) {
            const std::size_t got = std::fread(d.buffer.data(), 1, tapeReadAheadSize, d.file);
            d.bufferFill = static_cast<int>(got);
            d.bufferPos = 0;
            if (got == 0) return 0;
        }
        // A request never spans two blocks: with 100 samples left and n = 300, 100 are delivered
        // and the caller must work with that count.
        if (n > d.bufferFill) {
            // The rest of this block only; the next read starts the next block.
            const int rest = d.bufferFill;
            std::memcpy(dest, d.buffer.data() + d.bufferPos, static_cast<std::size_t>(rest));
            d.bufferFill = 0;
            return rest;
        }
        std::memcpy(dest, d.buffer.data() + d.bufferPos, static_cast<std::size_t>(n));
        d.bufferPos += n;
        d.bufferFill -= n;
        return n;
    }();
    d.played += static_cast<std::size_t>(count);
    m.tapePositionTenths.store(tenths(d.played));
    return count;
}

}  // namespace

bool tape_deck_detail::recordingLevelLocked(TapeDeck& d, double position) {
    const std::vector<DeckEdge>& e = d.edges;
    std::size_t& c = d.edgeCursor;
    // The cursor normally only moves forward, so polling a playing tape costs a step or two. The
    // binary search is for a cursor at 0, one past the end of the list, or a head that has moved
    // back. With edges at 10, 20 and 30 and the cursor at 2, position 35 steps it to 3, while
    // position 12 lies before the edge at 20 and the search gives 1. An edge exactly at the
    // position counts as passed.
    if (c == 0 || c > e.size() || e[c - 1].at > position) {
        c = static_cast<std::size_t>(
            std::upper_bound(e.begin(), e.end(), position, [](double p, const DeckEdge& x) { return p < x.at; }) -
            e.begin());
    }
    while (c < e.size() && e[c].at <= position) ++c;
    return c == 0 ? true : e[c - 1].high;
}

namespace {

// The boost: ten times the measured host maximum, which leaves the processor unpaced in practice.
int boostClockKhz(MachineContext& m) {
    // Only the low 32 bits of the count are used, and the cap of INT_MAX / 10 (214748364) keeps
    // the conversion to int in range.
    const uint64_t count = m.maxClockCount.load() & 0xFFFFFFFFu;
    return static_cast<int>(std::min<uint64_t>(count, INT_MAX / 10));
}

}  // namespace

bool tapeInserted(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    return hasTape(d);
}

void setTapeFile(MachineContext& m, std::FILE* file) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    // Being handed the file it already holds must not close it, or the deck would keep a dead
    // pointer.
    if (d.file != file) closeFileLocked(m, d);
    d.file = file;
    // The samples begin wherever the caller left the file position, so a header must be skipped
    // before the call. ftell gives -1 on failure, which becomes 0.
    d.fileStart = file ? std::max(0L, std::ftell(file)) : 0;
    noteTapeSet(m, d);
}

void setTapeRecording(MachineContext& m, DeckRecording recording, const std::string& name, std::size_t start) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    // Has to come before the new data is moved in, since it empties the same fields.
    closeFileLocked(m, d);
    d.bufferFill = 0;
    d.bufferPos = 0;
    d.inMemory = true;
    d.memory = std::move(recording.samples);
    d.edges = std::move(recording.edges);  // protected until the user allows writing
    // A start beyond the recording puts the head at its end. The position and the count of samples
    // played begin equal, so the displayed position includes the part skipped.
    d.memoryPos = std::min(start, d.memory.size());
    d.played = d.memoryPos;
    d.name = name;
    noteTapeSet(m, d);
}

void closeTape(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    closeFileLocked(m, d);
}

void ejectTape(MachineContext& m) {
    // Stopping first ends a running recording while the tape is still there and takes the
    // processor off the boost.
    stopDeck(m);
    closeTape(m);
}

void rewindTape(MachineContext& m) {
    // Called before the lock is taken: stopDeck locks the same mutex, which is not recursive.
    stopDeck(m);
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    // Goes back to the first sample, not to byte 0, so a header is not played. The buffer must be
    // emptied too, as it still holds samples from the old position.
    if (d.file) std::fseek(d.file, d.fileStart, SEEK_SET);
    d.bufferFill = 0;
    d.bufferPos = 0;
    d.memoryPos = 0;
    d.edgeCursor = 0;
    d.played = 0;
    noteTapeSet(m, d);
}

// Call this after the tape is inserted: putting in a recording or another file clears the lines.
void setTapeContents(MachineContext& m, std::vector<std::string> lines) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    d.contents = std::move(lines);
}

// The file position is not moved back, so samples read ahead but not yet delivered are skipped.
void resetTapeBuffer(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    d.bufferFill = 0;
    d.bufferPos = 0;
}

int readTapeSamples(MachineContext& m, uint8_t* dest, int n) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    return readSamplesLocked(m, d, dest, n);
}

void startPlay(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    d.playing = 1;
    m.tapeBoost.store(1);
    // The clock is changed before the reference time is taken, and that time is set before the
    // recording side runs, since the writing head's movement is measured from it.
    setClock(m.cpu, boostClockKhz(m));
    d.refTime = getTotalTStates(m.cpu);
    d.refFraction = 0;
    updateRecordingLocked(m, d, d.refTime);
}

void stopDeck(MachineContext& m) {
    TapeDeck& d = deck(m);
    std::lock_guard<std::mutex> lock(d.mutex);
    setClock(m.cpu, m.cpuClockKhz.load());
    d.playing = 0;
    d.winding = 0;
    m.tapeBoost.store(0);
    // Comes after the flags are cleared, because the recording side decides from them. A recording
    // in progress is carried on to this moment and then ended.
    updateRecordingLocked(m, d, getTotalTStates(m.cpu));
}

// The bits are active low and are handled in the order wind, play, stop, so stop wins: 0x00 asks
// for all three and leaves the deck stopped, while 0x0A only plays. The lock is confined to the
// first block because the calls below take it themselves.
void deckPortA2000(MachineContext& m, uint8_t value) {
    if (!(value & 0x02)) {
        TapeDeck& d = deck(m);
        std::lock_guard<std::mutex> lock(d.mutex);
        d.winding = 1;
        updateRecordingLocked(m, d, getTotalTStates(m.cpu));
    }
    if (!(value & 0x04) && tapeInserted(m)) startPlay(m);
    if (!(value & 0x08)) stopDeck(m);
}

void deckPortA80B(MachineContext& m, uint8_t value) {
    TapeDeck& d = deck(m);
    const uint8_t a = value & 0x1F;
    bool stopNoted = false;
    if (value & 0x01) {
        // Bit 0 winds only if an earlier port C write armed it; otherwise it is a stop.
        if (d.windArmed) {
            std::lock_guard<std::mutex> lock(d.mutex);
            d.playing = 1;
            d.winding = 1;
            d.deckSequence = 100;
            updateRecordingLocked(m, d, getTotalTStates(m.cpu));
        } else {
            stopNoted = true;
        }
    }
    // The mask ignores bit 1 and the upper bits: bit 3 alone among bits 0, 2 and 3 is a stop. Play
    // is tested afterwards, so 0x05 with winding not armed stops the deck and then starts it.
    if ((value & 0x0D) == 0x08 || d.deckSequence == 200 || stopNoted) {
        d.deckSequence = 0;
        stopDeck(m);
    }
    if ((value & 0x04) && tapeInserted(m)) startPlay(m);
    if (d.playing) {
        switch (d.deckSequence.load()) {
            case 0:
                if (a == 0x1A) d.deckSequence = 1;
                break;
            case 1:
                if (a == 0x1A) d.deckSequence = 2;
                break;
            case 2:
                if (a == 0x12) d.deckSequence = 200;
                break;
            case 100:
                if (a == 0x13) d.deckSequence = 101;
                break;
            case 101:
                if (a == 0x1A) d.deckSequence = 200;
                break;
            default:
                break;
        }
    }
}

uint8_t deckPortB(MachineContext& m, uint8_t portB) {
    TapeDeck& d = deck(m);
    uint8_t b = portB;
    bool tapeEnded = false;
    bool inserted;
    bool writable;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.winding) {
            // While winding, bit 3 shows movement and the data bit reads 0; no samples are
            // consumed and the position stays put.
            b &= static_cast<uint8_t>(~0x48);
        } else if (d.playing && d.recordingNow.load()) {
            // The head writes: the tape grows under it, and bit 6 shows what bit 7 writes.
            b &= static_cast<uint8_t>(~0x08);
            advanceWritingHeadLocked(m, d, getTotalTStates(m.cpu));
            d.lastBit6 = d.writeLevel ? 0x40 : 0x00;
            b = static_cast<uint8_t>((b & ~0x40) | d.lastBit6);
        } else if (d.playing) {
            b &= static_cast<uint8_t>(~0x08);
            const uint64_t now = getTotalTStates(m.cpu);
            // Counted in 1/10000 sample to avoid rounding drift. With a tapePitch of 60, 500
            // T-states and a carried 4000 give 34000: 3 samples now and 4000 carried on.
            const uint64_t passed = (now - d.refTime) * m.tapePitch.load() + d.refFraction;
            const uint64_t n = passed / 10000;
            // This limit also keeps the read below within the scratch buffer.
            if (n > static_cast<uint64_t>(tapeScratchSize)) {
                d.refTime = now;  // a long pause: the tape stands still over it
                d.refFraction = 0;
            } else if (n > 0) {
                d.refTime = now;
                d.refFraction = passed % 10000;
                const int count = readSamplesLocked(m, d, d.scratch.data(), static_cast<int>(n));
                // n is above 0 here, so a count of 0 means that nothing is left to play.
                tapeEnded = count == 0;
                if (!d.inMemory) {
                    unsigned level = d.scratch[0];
                    // A running average over at most the last ten samples in which the newest
                    // weighs half: samples 100 and 200 give 150. Levels near either end are then
                    // snapped to 0 or 0xFF before the threshold is applied, and a high level reads
                    // as bit 6 = 0.
                    for (int i = std::max(0, count - 10); i < count; ++i) level = (level + d.scratch[i]) / 2;
                    if (level > 0xE0) level = 0xFF;
                    if (level < 0x20) level = 0;
                    d.lastBit6 = level > m.tapeThreshold.load() ? 0x00 : 0x40;
                    b = static_cast<uint8_t>((b & ~0x40) | d.lastBit6);
                }
            }
            if (d.inMemory) {
                // A recording shows the level at the head's exact position, the
                // part of a sample that has passed included.
                const uint64_t part = d.refTime == now ? d.refFraction : passed;
                const double position = static_cast<double>(d.played) + static_cast<double>(part) / 10000.0;
                d.lastBit6 = recordingLevelLocked(d, position) ? 0x00 : 0x40;
                b = static_cast<uint8_t>((b & ~0x40) | d.lastBit6);
            }
        } else {
            b |= 0x08;
        }
        inserted = hasTape(d);
        writable = inserted && d.inMemory && !d.writeProtected.load();
    }
    // Handled after the lock is released, because stopDeck takes it again and the message may stay
    // open for long.
    if (tapeEnded) {
        stopDeck(m);
        // Modal on the processor thread: the machine waits until it is closed.
        reportDeviceEvent(m, {DeviceEventKind::tapeEnded, tapeEndCaption, tapeEndText});
        m.host().debugLog("File End\n");
    }
    // Bit 5: 0 while a cassette is in the deck; bit 4: 0 when it may be written on.
    if (inserted)
        b &= static_cast<uint8_t>(~0x20);
    else
        b |= 0x20;
    if (writable)
        b &= static_cast<uint8_t>(~0x10);
    else
        b |= 0x10;
    return b;
}

// The flag is atomic, so no lock is needed. Once it is clear, bit 0 in deckPortA80B stops the deck
// instead of winding.
void clearWindArmed(MachineContext& m) { deck(m).windArmed = 0; }

void clearDeckSequence(MachineContext& m) { deck(m).deckSequence = 0; }

TapeDeckStatus tapeDeckStatus(MachineContext& m) {
    TapeDeck& d = deck(m);
    // One lock over the whole copy keeps the tape, its name and its position consistent with each
    // other.
    std::lock_guard<std::mutex> lock(d.mutex);
    return TapeDeckStatus{hasTape(d),
                          d.playing != 0,
                          d.winding != 0,
                          d.deckSequence,
                          d.windArmed,
                          d.lastBit6,
                          d.inMemory,
                          d.name,
                          d.played,
                          d.inMemory ? d.memory.size() : 0,
                          d.contents,
                          d.writeProtected.load(),
                          d.recordingNow.load(),
                          d.unsaved.load()};
}

void resetTapeDeck(MachineContext& m) {
    TapeDeck& d = deck(m);
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Also restores write protection and clears the recording flags, so these are not repeated
        // below.
        closeFileLocked(m, d);
        d.bufferFill = 0;
        d.bufferPos = 0;
        d.playing = 0;
        d.winding = 0;
        d.refTime = 0;
        d.refFraction = 0;
        d.deckSequence = 0;
        d.windArmed = 0;
        d.lastBit6 = 0;
        d.recordSelect = false;
        d.writeLevel = 0;
        d.scratch[0] = 0;  // the only sample read back when a read finds none
    }
}

}  // namespace vexo
