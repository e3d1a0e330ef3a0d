/*
 * Turns speaker writes into samples and hands them to the host's output. soundSpeakerWrite draws
 * into a ring at the position given by the processor's T-state count. The ring is emptied by
 * soundFeed for a looping output or by soundStream for a stream, and the sign of queuedSamples
 * decides which of the two does the work. Both leave silence or a fainter echo behind for the next
 * pass. soundOpen must succeed before playback, feeding or drawing has any effect.
 */
#include "sound/sound.h"

#include <algorithm>
#include <cstdio>

#include "cpu/processor.h"

namespace vexo {

namespace {

// Samples and settings are independent values, so they need atomic access but no ordering between
// them.
constexpr auto relaxed = std::memory_order_relaxed;

void fillRing(MachineContext& m, uint8_t value) {
    for (auto& b : m.sound->sampleRing) b.store(value, relaxed);
}

}  // namespace

SoundState& soundState(MachineContext& m) { return *m.sound; }

// The position within a half is scaled to 16 bits, then to 9600 samples. With 800000 T-states per
// half, t = 1000000 is 200000 into the second half: 200000 * 65536 / 800000 = 16384, which gives
// 2400, plus 9600 is 12000. tStatesPerHalf must be above zero.
int64_t soundRingIndex(uint64_t t, int64_t tStatesPerHalf) {
    const uint64_t h = static_cast<uint64_t>(tStatesPerHalf);
    const int64_t inHalf = static_cast<int64_t>(t % h);
    int64_t index = ((inHalf * 65536) / tStatesPerHalf) * sampleHalfSize / 65536;
    if (t % (2 * h) >= h) index += sampleHalfSize;
    return std::min<int64_t>(index, sampleRingSize - 1);
}

int soundOpen(MachineContext& m) {
    // Opening puts the timing back to the 4000 kHz values, so a different clock has to be set
    // again with soundSetClock afterwards.
    m.sound->tStatesPerHalf.store(800000);
    m.sound->writeSkip.store(0);
    SoundOutput* device = m.host().openSoundOutput(sampleRingSize, soundSampleRate);
    if (!device) {
        m.sound->available.store(0);
        return 0;
    }
    if (device->bufferSize() != sampleRingSize) {
        // The halves are fixed at 9600 bytes; another size cannot be fed.
        m.host().closeSoundOutput(device);
        m.sound->available.store(0);
        return 0;
    }
    fillRing(m, silenceLevel);
    static const std::array<uint8_t, sampleRingSize> silence = [] {
        std::array<uint8_t, sampleRingSize> s{};
        s.fill(silenceLevel);
        return s;
    }();
    // A stream starts empty: it plays silence until the first samples come.
    if (device->queuedSamples() < 0) device->write(0, silence.data(), sampleRingSize);
    // Makes the first soundStream call only note its position instead of sending old ring
    // contents.
    m.sound->streamIndex = -1;
    m.sound->playing.store(false);
    m.sound->output.store(device);
    // Set last, so a function that sees available also finds the output pointer in place.
    m.sound->available.store(1);
    return 1;
}

void soundStart(MachineContext& m) {
    if (!m.sound->available.load()) return;
    SoundOutput* output = m.sound->output.load();
    if (!output) return;
    output->play();
    m.sound->playing.store(true);
}

void soundStop(MachineContext& m) {
    if (!m.sound->available.load()) return;
    SoundOutput* output = m.sound->output.load();
    // The exchange clears the flag as it reads it, so a repeated stop does not reach the output
    // again.
    if (output && m.sound->playing.exchange(false)) output->stop();
}

void soundClose(MachineContext& m) {
    if (!m.sound->available.load()) return;
    m.sound->available.store(0);
    // Taking the pointer out of the state keeps a second close from releasing the same output
    // twice.
    if (SoundOutput* output = m.sound->output.exchange(nullptr)) {
        if (m.sound->playing.exchange(false)) output->stop();
        m.host().closeSoundOutput(output);  // returns once the output is released
    }
    fillRing(m, silenceLevel);
}

void soundSpeakerWrite(bool speakerBitSet, const MachineContext& m) {
    if (!m.sound->available.load(relaxed)) return;
    const uint8_t mode = m.soundMode.load(relaxed);
    if (mode == soundModeOff) return;

    // Above 10 MHz only every (writeSkip + 1)th write is drawn.
    m.sound->writeCounter = static_cast<uint8_t>(m.sound->writeCounter + 1);
    // With writeSkip 2 the counter returns at 1 and 2 and draws at 3. With writeSkip 0 every write
    // is drawn.
    if (m.sound->writeCounter <= m.sound->writeSkip.load(relaxed)) return;
    m.sound->writeCounter = 0;

    const int64_t index = soundRingIndex(getTotalTStates(m.cpu), m.sound->tStatesPerHalf.load(relaxed));
    const int volume = m.sound->soundVolume.load(relaxed);

    if (mode >= soundModePwm) {
        // Each set-bit write adds one amplitude step at its own sample.
        if (speakerBitSet) {
            // Writes that fall on the same sample add up. From silence at volume 16, seven set
            // bits reach 128 + 112 = 240, and further ones stay at that limit.
            auto& sample = m.sound->sampleRing[static_cast<size_t>(index)];
            sample.store(static_cast<uint8_t>(std::min(sample.load(relaxed) + volume, int{maxLevel})), relaxed);
        }
        // Keeps these two current so that a change to MUSIC starts from silence and not from an
        // old level.
        m.sound->speakerLevel = silenceLevel;
        m.sound->lastIndex = index;
        return;
    }

    // MUSIC: lay down the level the previous writes left, for 256 samples from here.
    if (index != m.sound->lastIndex) {
        // The run wraps at the ring's end: from index 19100 it fills 19100 to 19199 and then 0 to
        // 155. A later write at a new index overwrites the rest of it.
        for (int64_t i = 0; i < musicBlockSize; ++i) {
            m.sound->sampleRing[static_cast<size_t>((index + i) % sampleRingSize)].store(m.sound->speakerLevel,
                                                                                         relaxed);
        }
        // Reset only after the run is laid down, because the level belongs to the writes at the
        // previous index. This write starts a new sum.
        m.sound->speakerLevel = silenceLevel;
    }
    if (speakerBitSet)
        m.sound->speakerLevel = static_cast<uint8_t>(std::min(m.sound->speakerLevel + volume, int{maxLevel}));
    m.sound->lastIndex = index;
}

void soundFeed(const MachineContext& m) {
    if (!m.sound->available.load()) return;
    SoundOutput* output = m.sound->output.load();
    if (!output || output->queuedSamples() >= 0) return;

    // Silence while held: every second tick blanks the half written last.
    if (m.processorHeld.load(relaxed) == 1 && m.sound->silenceToggle == 0) {
        m.sound->silenceToggle = 1;
        if (output->playCursor() < 0) return;
        std::fill(std::begin(m.sound->halfCopy), std::end(m.sound->halfCopy), silenceLevel);
        // The call continues to the normal refill below, which may reuse halfCopy and change
        // writePosition.
        output->write(m.sound->writePosition, m.sound->halfCopy, sampleHalfSize);
    } else {
        m.sound->silenceToggle = 0;
    }

    const int p = output->playCursor();
    if (p < 0) return;

    // The second half is refilled while the first quarter plays, the first
    // half while the third quarter plays.
    if (m.sound->lastHalf != 2 && p < sampleHalfSize / 2) {
        m.sound->writePosition = sampleHalfSize;
        // lastHalf limits each half to one refill per pass. Later ticks with the cursor still
        // below 4800 fall through to the next test and return there.
        m.sound->lastHalf = 2;
    } else if (m.sound->lastHalf == 1 || p < sampleHalfSize || p >= sampleHalfSize + sampleHalfSize / 2) {
        return;
    } else {
        m.sound->writePosition = 0;
        m.sound->lastHalf = 1;
    }

    // The source is the ring half that emulated time is not inside.
    const uint64_t h = static_cast<uint64_t>(m.sound->tStatesPerHalf.load(relaxed));
    // At 800000 T-states per half, a count of 1000000 lies in the second half, so the first half
    // is copied. The processor thread is then drawing elsewhere.
    const size_t source = (getTotalTStates(m.cpu) % (2 * h) < h) ? sampleHalfSize : 0;
    for (size_t i = 0; i < sampleHalfSize; ++i) m.sound->halfCopy[i] = m.sound->sampleRing[source + i].load(relaxed);
    output->write(m.sound->writePosition, m.sound->halfCopy, sampleHalfSize);

    char trace[48];
    std::snprintf(trace, sizeof trace, "pc:%d   NP:%d\n", p > sampleHalfSize ? 1 : 0, m.sound->writePosition);
    m.host().debugLog(trace);

    // The half just copied is cleared, or kept shrunk as the echo heard 400 ms later.
    const int32_t echo = m.sound->echoLevel.load(relaxed);
    for (size_t i = 0; i < sampleHalfSize; ++i) {
        auto& b = m.sound->sampleRing[source + i];
        // Clearing is needed because PWM adds to what the ring holds. With echo 1, a sample of 240
        // becomes (112 >> 1) | 0x80 = 184; halfCopy has already taken the full value.
        b.store(echo == 0 ? silenceLevel : static_cast<uint8_t>(((b.load(relaxed) & 0x7F) >> echo) | 0x80), relaxed);
    }
}

// Progress is known only as a ring index, so calls must come less than 400 ms of emulated time
// apart; a full lap would look like no progress.
void soundStream(MachineContext& m) {
    SoundState& s = *m.sound;
    if (!s.available.load()) return;
    SoundOutput* output = s.output.load();
    if (!output || output->queuedSamples() < 0) return;
    const int64_t index = soundRingIndex(getTotalTStates(m.cpu), s.tStatesPerHalf.load(relaxed));
    if (s.streamIndex < 0 || s.streamIndex == index) {
        s.streamIndex = index;
        return;
    }
    // Each sample is taken once, then cleared, or kept shrunk as the echo heard 400 ms later.
    const int32_t echo = s.echoLevel.load(relaxed);
    uint8_t block[1024];
    int filled = 0;
    // Stops before index, since the processor may still add to that sample.
    for (int64_t i = s.streamIndex; i != index; i = (i + 1) % sampleRingSize) {
        auto& b = s.sampleRing[static_cast<size_t>(i)];
        const uint8_t v = b.load(relaxed);
        block[filled++] = v;
        b.store(echo == 0 ? silenceLevel : static_cast<uint8_t>(((v & 0x7F) >> echo) | 0x80), relaxed);
        // Sends full blocks as they fill: 2500 samples go out as 1024, 1024 and 452.
        if (filled == static_cast<int>(sizeof block)) {
            output->append(block, filled);
            filled = 0;
        }
    }
    if (filled > 0) output->append(block, filled);
    s.streamIndex = index;
}

int soundQueuedMs(const MachineContext& m) {
    if (!m.sound->available.load()) return -1;
    const SoundOutput* output = m.sound->output.load();
    const int queued = output ? output->queuedSamples() : -1;
    // For example, 960 queued samples are 20 ms. A looping output reports a negative count and so
    // gives -1.
    return queued < 0 ? -1 : queued * 1000 / soundSampleRate;
}

int soundPlayPosition(const MachineContext& m) {
    if (!m.sound->available.load()) return -1;
    const SoundOutput* output = m.sound->output.load();
    return output ? output->playCursor() : -1;
}

// Reads without clearing, so the samples still reach the output later. At index 12000 it returns
// the 2400 samples from 9600 to 11999; at the very start of a half it returns none.
std::vector<uint8_t> soundPendingSamples(MachineContext& m) {
    const int64_t index = soundRingIndex(getTotalTStates(m.cpu), m.sound->tStatesPerHalf.load(relaxed));
    const int64_t start = index >= sampleHalfSize ? sampleHalfSize : 0;
    std::vector<uint8_t> samples;
    for (int64_t i = start; i < index; ++i)
        samples.push_back(m.sound->sampleRing[static_cast<size_t>(i)].load(relaxed));
    return samples;
}

void soundSetClock(MachineContext& m, int kHz) {
    const int k = std::max(kHz, 1);  // a zero half length would divide by zero
    m.sound->tStatesPerHalf.store(static_cast<int64_t>(k) * 200);
    // The division drops the remainder before doubling: 4000 kHz gives 0, 19999 gives 2, and 20000
    // gives 4, which draws one write in five.
    m.sound->writeSkip.store(static_cast<uint8_t>((k / 10000) * 2));
}

void soundSetVolume(MachineContext& m, int volume) {
    m.sound->soundVolume.store(static_cast<uint8_t>(std::clamp(volume, 0, 32)));
}

void soundSetEchoLevel(MachineContext& m, int level) { m.sound->echoLevel.store(std::clamp(level, 0, 6)); }

// Works even when available is 0, and unlike soundClose also resets clock, volume and echo. The
// plain fields are not atomic, so no other thread may be inside the sound functions meanwhile.
void resetSoundState(MachineContext& m) {
    if (SoundOutput* output = m.sound->output.exchange(nullptr)) m.host().closeSoundOutput(output);
    m.sound->playing.store(false);
    m.sound->available.store(0);
    fillRing(m, silenceLevel);
    m.sound->tStatesPerHalf.store(800000);
    m.sound->writeSkip.store(0);
    m.sound->soundVolume.store(defaultSoundVolume);
    m.sound->echoLevel.store(0);
    m.sound->writeCounter = 0;
    m.sound->speakerLevel = silenceLevel;
    m.sound->lastIndex = 0;
    m.sound->writePosition = 0;
    m.sound->lastHalf = 0;
    m.sound->silenceToggle = 0;
    m.sound->streamIndex = -1;
}

}  // namespace vexo
