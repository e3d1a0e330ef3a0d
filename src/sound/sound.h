// The speaker: 8255 port C bit 2 turned into 8-bit samples placed by
// emulated time, played through the platform's looping output buffer.
//
// The processor thread draws into a 400 ms sample ring indexed by its own
// T-state count (soundSpeakerWrite); every 10 ms the timer thread copies the
// half of the ring that emulated time has left into the half of the output
// buffer that is not playing (soundFeed). The two threads meet only at a
// half boundary; ring bytes are atomics so that meeting is well defined.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

constexpr int sampleRingSize = 19200;  // 400 ms at 48000 Hz
constexpr int sampleHalfSize = 9600;
constexpr int soundSampleRate = 48000;
constexpr int musicBlockSize = 256;
constexpr uint8_t silenceLevel = 0x80;
constexpr uint8_t maxLevel = 240;
constexpr int defaultSoundVolume = 16;

// Sound modes (MachineContext::soundMode).
constexpr uint8_t soundModeOff = 0;
constexpr uint8_t soundModeMusic = 1;
constexpr uint8_t soundModePwm = 2;

struct SoundState {
    std::atomic<uint32_t> available{0};
    // The one output, from soundOpen to soundClose.
    std::atomic<SoundOutput*> output{nullptr};
    std::atomic<bool> playing{false};

    std::array<std::atomic<uint8_t>, sampleRingSize> sampleRing{};
    std::atomic<int64_t> tStatesPerHalf{800000};
    std::atomic<uint8_t> writeSkip{0};
    std::atomic<uint8_t> soundVolume{defaultSoundVolume};
    std::atomic<int32_t> echoLevel{0};

    // Producer side (processor thread).
    uint8_t writeCounter = 0;
    uint8_t speakerLevel = silenceLevel;
    int64_t lastIndex = 0;

    // Consumer side (timer thread).
    int32_t writePosition = 0;
    uint8_t lastHalf = 0;  // 0 none yet, 1 first, 2 second
    uint8_t silenceToggle = 0;
    uint8_t halfCopy[sampleHalfSize] = {};
    // Stream side (the loop's thread): the ring index taken up to, -1 before the first take.
    int64_t streamIndex = -1;
};

// The machine's sound state.
SoundState& soundState(MachineContext& m);

// Opens the sound device as a looping 19200-byte output filled with silence.
// 1 = available; 0 = no device, every operation then does nothing.
int soundOpen(MachineContext& m);
// Starts looping playback at the output's own rate, centred, full volume.
void soundStart(MachineContext& m);
// Stops playback if it runs.
void soundStop(MachineContext& m);
// Stops and releases the output and returns to the closed state.
void soundClose(MachineContext& m);

// A looping output: refills the half that is not playing (every 10 ms or
// so of the output's time).
void soundFeed(const MachineContext& m);
// A stream output: appends the samples emulated time has passed since the
// last call (the machine's loop calls it after its steps).
void soundStream(MachineContext& m);
// The samples a stream output holds, in milliseconds; -1 without a stream.
int soundQueuedMs(const MachineContext& m);
// Where the output plays now (its play cursor); -1 without an output.
int soundPlayPosition(const MachineContext& m);
// Processor thread, every port C write: places the speaker bit in the ring.
void soundSpeakerWrite(bool speakerBitSet, const MachineContext& m);

// Clock changes: 200 ms of T-states per ring half, and the write skip.
void soundSetClock(MachineContext& m, int kHz);
// Amplitude of one set speaker bit, 0-32.
void soundSetVolume(MachineContext& m, int volume);
// 0 echo off, 1 ("Level6", strongest) to 6 ("Level1", faintest).
void soundSetEchoLevel(MachineContext& m, int level);

// Ring index of T-state count t for the given half length.
int64_t soundRingIndex(uint64_t t, int64_t tStatesPerHalf);

// The samples of the ring half that emulated time is inside, from the half's
// start up to now: the sound made since the output was last given a half.
std::vector<uint8_t> soundPendingSamples(MachineContext& m);

// Closes any output and returns every value to its start state (tests, shutdown).
void resetSoundState(MachineContext& m);

}  // namespace vexo
