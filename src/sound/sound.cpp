#include "sound/sound.h"

#include <algorithm>
#include <cstdio>

#include "cpu/default_processor.h"

namespace vexo {

namespace {

SoundState state;

constexpr auto relaxed = std::memory_order_relaxed;

void fillRing(uint8_t value) {
    for (auto& b : state.sampleRing) b.store(value, relaxed);
}

}  // namespace

SoundState& soundState() { return state; }

int64_t soundRingIndex(uint64_t t, int64_t tStatesPerHalf) {
    const uint64_t h = static_cast<uint64_t>(tStatesPerHalf);
    const int64_t inHalf = static_cast<int64_t>(t % h);
    int64_t index = ((inHalf * 65536) / tStatesPerHalf) * sampleHalfSize / 65536;
    if (t % (2 * h) >= h) index += sampleHalfSize;
    return std::min<int64_t>(index, sampleRingSize - 1);
}

int soundOpen() {
    state.tStatesPerHalf.store(800000);
    state.writeSkip.store(0);
    SoundOutput* device = platform().openSoundOutput(sampleRingSize, soundSampleRate);
    if (!device) {
        state.available.store(0);
        return 0;
    }
    if (device->bufferSize() != sampleRingSize) {
        // The halves are fixed at 9600 bytes; another size cannot be fed.
        platform().closeSoundOutput(device);
        state.available.store(0);
        return 0;
    }
    fillRing(silenceLevel);
    static const std::array<uint8_t, sampleRingSize> silence = [] {
        std::array<uint8_t, sampleRingSize> s{};
        s.fill(silenceLevel);
        return s;
    }();
    device->write(0, silence.data(), sampleRingSize);
    state.playing.store(false);
    state.output.store(device);
    state.available.store(1);
    return 1;
}

void soundStart() {
    if (!state.available.load()) return;
    SoundOutput* output = state.output.load();
    if (!output) return;
    output->play();
    state.playing.store(true);
}

void soundStop() {
    if (!state.available.load()) return;
    SoundOutput* output = state.output.load();
    if (output && state.playing.exchange(false)) output->stop();
}

void soundClose() {
    if (!state.available.load()) return;
    state.available.store(0);
    if (SoundOutput* output = state.output.exchange(nullptr)) {
        if (state.playing.exchange(false)) output->stop();
        platform().closeSoundOutput(output);  // returns once the output is released
    }
    fillRing(silenceLevel);
}

void soundSpeakerWrite(bool speakerBitSet, const MachineContext& m) {
    if (!state.available.load(relaxed)) return;
    const uint8_t mode = m.soundMode.load(relaxed);
    if (mode == soundModeOff) return;

    // Above 10 MHz only every (writeSkip + 1)th write is drawn.
    state.writeCounter = static_cast<uint8_t>(state.writeCounter + 1);
    if (state.writeCounter <= state.writeSkip.load(relaxed)) return;
    state.writeCounter = 0;

    const int64_t index = soundRingIndex(getTotalTStates(cpu), state.tStatesPerHalf.load(relaxed));
    const int volume = state.soundVolume.load(relaxed);

    if (mode >= soundModePwm) {
        // Each set-bit write adds one amplitude step at its own sample.
        if (speakerBitSet) {
            auto& sample = state.sampleRing[static_cast<size_t>(index)];
            sample.store(static_cast<uint8_t>(std::min(sample.load(relaxed) + volume, int{maxLevel})), relaxed);
        }
        state.speakerLevel = silenceLevel;
        state.lastIndex = index;
        return;
    }

    // MUSIC: lay down the level the previous writes left, for 256 samples from here.
    if (index != state.lastIndex) {
        for (int64_t i = 0; i < musicBlockSize; ++i) {
            state.sampleRing[static_cast<size_t>((index + i) % sampleRingSize)].store(state.speakerLevel, relaxed);
        }
        state.speakerLevel = silenceLevel;
    }
    if (speakerBitSet) state.speakerLevel = static_cast<uint8_t>(std::min(state.speakerLevel + volume, int{maxLevel}));
    state.lastIndex = index;
}

void soundFeed(const MachineContext& m) {
    if (!state.available.load()) return;
    SoundOutput* output = state.output.load();
    if (!output) return;

    // Silence while held: every second tick blanks the half written last.
    if (m.processorHeld.load(relaxed) == 1 && state.silenceToggle == 0) {
        state.silenceToggle = 1;
        if (output->playCursor() < 0) return;
        std::fill(std::begin(state.halfCopy), std::end(state.halfCopy), silenceLevel);
        output->write(state.writePosition, state.halfCopy, sampleHalfSize);
    } else {
        state.silenceToggle = 0;
    }

    const int p = output->playCursor();
    if (p < 0) return;

    // The second half is refilled while the first quarter plays, the first
    // half while the third quarter plays.
    if (state.lastHalf != 2 && p < sampleHalfSize / 2) {
        state.writePosition = sampleHalfSize;
        state.lastHalf = 2;
    } else if (state.lastHalf == 1 || p < sampleHalfSize || p >= sampleHalfSize + sampleHalfSize / 2) {
        return;
    } else {
        state.writePosition = 0;
        state.lastHalf = 1;
    }

    // The source is the ring half that emulated time is not inside.
    const uint64_t h = static_cast<uint64_t>(state.tStatesPerHalf.load(relaxed));
    const size_t source = (getTotalTStates(cpu) % (2 * h) < h) ? sampleHalfSize : 0;
    for (size_t i = 0; i < sampleHalfSize; ++i) state.halfCopy[i] = state.sampleRing[source + i].load(relaxed);
    output->write(state.writePosition, state.halfCopy, sampleHalfSize);

    char trace[48];
    std::snprintf(trace, sizeof trace, "pc:%d   NP:%d\n", p > sampleHalfSize ? 1 : 0, state.writePosition);
    platform().debugLog(trace);

    // The half just copied is cleared, or kept shrunk as the echo heard 400 ms later.
    const int32_t echo = state.echoLevel.load(relaxed);
    for (size_t i = 0; i < sampleHalfSize; ++i) {
        auto& b = state.sampleRing[source + i];
        b.store(echo == 0 ? silenceLevel : static_cast<uint8_t>(((b.load(relaxed) & 0x7F) >> echo) | 0x80), relaxed);
    }
}

std::vector<uint8_t> soundPendingSamples() {
    const int64_t index = soundRingIndex(getTotalTStates(cpu), state.tStatesPerHalf.load(relaxed));
    const int64_t start = index >= sampleHalfSize ? sampleHalfSize : 0;
    std::vector<uint8_t> samples;
    for (int64_t i = start; i < index; ++i) samples.push_back(state.sampleRing[static_cast<size_t>(i)].load(relaxed));
    return samples;
}

void soundSetClock(int kHz) {
    const int k = std::max(kHz, 1);  // a zero half length would divide by zero
    state.tStatesPerHalf.store(static_cast<int64_t>(k) * 200);
    state.writeSkip.store(static_cast<uint8_t>((k / 10000) * 2));
}

void soundSetVolume(int volume) { state.soundVolume.store(static_cast<uint8_t>(std::clamp(volume, 0, 32))); }

void soundSetEchoLevel(int level) { state.echoLevel.store(std::clamp(level, 0, 6)); }

void resetSoundState() {
    if (SoundOutput* output = state.output.exchange(nullptr)) platform().closeSoundOutput(output);
    state.playing.store(false);
    state.available.store(0);
    fillRing(silenceLevel);
    state.tStatesPerHalf.store(800000);
    state.writeSkip.store(0);
    state.soundVolume.store(defaultSoundVolume);
    state.echoLevel.store(0);
    state.writeCounter = 0;
    state.speakerLevel = silenceLevel;
    state.lastIndex = 0;
    state.writePosition = 0;
    state.lastHalf = 0;
    state.silenceToggle = 0;
}

}  // namespace vexo
