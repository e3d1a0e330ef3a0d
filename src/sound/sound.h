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

#include "machine/machine_context.h"
#include "host/platform.h"

namespace vexo {

constexpr int sampleRingSize = 19200;  // 400 ms at 48000 Hz
constexpr int sampleHalfSize = 9600;
constexpr int soundSampleRate = 48000;
constexpr int soundSlotCount = 5;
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
    // Slot 0 is the one output used; a device found by soundOpen waits here for it.
    std::atomic<SoundOutput*> outputs[soundSlotCount] = {};
    std::atomic<bool> playing[soundSlotCount] = {};
    SoundOutput* openedDevice = nullptr;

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
};

// The process-wide sound state.
SoundState& soundState();

// Finds the sound device. 1 = available; 0 = no device, every operation then does nothing.
int soundOpen();
// Creates the looping 19200-byte output of the slot (0-4) filled with silence.
int soundCreateOutput(int slot);
// Starts looping playback of the slot. frequency, pan and volume 0 mean the
// buffer's own rate, centre and full volume, which is all the output offers.
int soundPlayOutput(int slot, int frequency, int pan, int volume, bool looping);
// Stops the slot if it plays.
int soundStopOutput(int slot);
// Stops and releases every output, waits 100 ms and returns to the closed state.
void soundClose();

// Timer thread, every 10 ms: refills the output half that is not playing.
void soundFeed(int slot, const MachineContext& m);
// Processor thread, every port C write: places the speaker bit in the ring.
void soundSpeakerWrite(bool speakerBitSet, const MachineContext& m);

// Clock changes: 200 ms of T-states per ring half, and the write skip.
void soundSetClock(int kHz);
// Amplitude of one set speaker bit, 0-32.
void soundSetVolume(int volume);
// 0 echo off, 1 ("Level6", strongest) to 6 ("Level1", faintest).
void soundSetEchoLevel(int level);

// Ring index of T-state count t for the given half length.
int64_t soundRingIndex(uint64_t t, int64_t tStatesPerHalf);

// Closes any output and returns every value to its start state (tests, shutdown).
void resetSoundState();

}  // namespace vexo
