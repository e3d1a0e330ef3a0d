// A machine with a fake host whose sound output records every write and
// reports the play position the test sets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/quiet_platform.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine_test.h"
#include "sound/sound.h"
#include "system/machine_setup.h"

namespace vexo::test {

class FakeSoundOutput : public SoundOutput {
public:
    struct Write {
        int offset;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> buffer = std::vector<uint8_t>(sampleRingSize, 0);
    std::vector<Write> writes;
    int cursor = 0;  // negative: the query fails
    bool playing = false;
    int size = sampleRingSize;

    int bufferSize() const override { return size; }
    int playCursor() const override { return cursor; }
    void write(int offset, const uint8_t* data, int length) override {
        for (int i = 0; i < length; ++i) buffer[static_cast<size_t>((offset + i) % size)] = data[i];
        writes.push_back({offset, std::vector<uint8_t>(data, data + length)});
    }
    void play() override { playing = true; }
    void stop() override { playing = false; }
    void setVolume(int) override {}
};

class FakeSoundPlatform : public QuietPlatform {
public:
    bool deviceExists = true;
    std::vector<FakeSoundOutput*> opened;
    std::vector<FakeSoundOutput*> closed;
    std::vector<int> sleeps;
    std::vector<std::string> log;

    ~FakeSoundPlatform() override {
        for (FakeSoundOutput* o : opened) delete o;
    }
    MessageAnswer messageBox(const std::string&, const std::string&, MessageIcon, MessageButtons) override {
        return MessageAnswer::ok;
    }
    int runDialog(DialogModel&) override { return 0; }
    SoundOutput* openSoundOutput(int bufferBytes, int sampleRate) override {
        if (!deviceExists || bufferBytes != sampleRingSize || sampleRate != soundSampleRate) return nullptr;
        opened.push_back(new FakeSoundOutput);
        return opened.back();
    }
    void closeSoundOutput(SoundOutput* output) override { closed.push_back(static_cast<FakeSoundOutput*>(output)); }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
    void debugLog(const std::string& text) override { log.push_back(text); }
};

// Sound opened and playing at 4000 kHz, MUSIC mode, volume 16, processor running.
class SoundFixture : public MachineTest<FakeSoundPlatform> {
protected:
    FakeSoundOutput* out = nullptr;

    void SetUp() override {
        m.processorHeld.store(0);
        ASSERT_EQ(soundOpen(m), 1);
        soundStart(m);
        out = host.opened.at(0);
        out->writes.clear();
    }

    // A T-state count inside ring sample i at 4000 kHz (83.3 T-states per sample).
    static uint64_t tAt(int i) { return static_cast<uint64_t>(i) * 250 / 3 + 40; }
    // A speaker write at T-state count t.
    void speakerAt(uint64_t t, bool set) {
        m.cpu.totalTStates.store(t);
        soundSpeakerWrite(set, m);
    }
    // A feed tick at play position p and T-state count t.
    void feedAt(int p, uint64_t t) {
        out->cursor = p;
        m.cpu.totalTStates.store(t);
        soundFeed(m);
    }
    uint8_t ring(int index) { return soundState(m).sampleRing[static_cast<size_t>(index)].load(); }
    void fillRing(MachineContext& m, int from, int count, uint8_t value) {
        for (int i = from; i < from + count; ++i) soundState(m).sampleRing[static_cast<size_t>(i)].store(value);
    }
};

}  // namespace vexo::test
