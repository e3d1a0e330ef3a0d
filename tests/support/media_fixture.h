// A machine of the test's own with the media hooks installed, a scripted platform and
// helpers to build media in memory and run small Z80 routines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "boot/boot_menu.h"
#include "boot/loader.h"
#include "host/quiet_platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine_test.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "media/wave_port.h"
#include "system/machine_commands.h"
#include "system/machine_setup.h"
#include "system/port_tables.h"
#include "tape_builders.h"

namespace vexo::test {

struct ShownMessage {
    std::string caption;
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
};

struct ShownDialog {
    std::string title;
    std::vector<FileFilter> filters;
    std::string defaultExtension;
};

// Answers dialogs and questions from queues, records everything, and keeps a
// fake clock that sleeps advance. Thread-safe, since the boot thread uses it.
class ScriptedPlatform : public QuietPlatform {
public:
    std::mutex mutex;
    std::vector<ShownMessage> messages;
    std::deque<MessageAnswer> answers;  // for yes/no questions; empty = No
    std::vector<ShownDialog> dialogs;
    std::deque<std::string> dialogAnswers;  // empty = cancelled
    std::vector<int> posted;
    std::vector<int> sent;
    std::vector<int> sleeps;
    std::string debugText;
    uint64_t clockMs = 0;
    std::string folder = "./";

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({caption, text, icon, buttons});
        if (buttons != MessageButtons::yesNo) return MessageAnswer::ok;
        if (answers.empty()) return MessageAnswer::no;
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& defaultExtension) override {
        std::lock_guard<std::mutex> lock(mutex);
        dialogs.push_back({title, filters, defaultExtension});
        if (dialogAnswers.empty()) return {};
        std::string path = dialogAnswers.front();
        dialogAnswers.pop_front();
        return path;
    }
    void postCommand(Command command) override {
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(command);
    }
    void sendCommand(Command command) override {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(command);
    }
    void sleepMs(int ms) override {
        std::lock_guard<std::mutex> lock(mutex);
        sleeps.push_back(ms);
        clockMs += static_cast<uint64_t>(ms);
    }
    uint64_t monotonicMs() override {
        std::lock_guard<std::mutex> lock(mutex);
        return clockMs;
    }
    std::string programFolder() override { return folder; }
    void debugLog(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        debugText += text;
    }

    std::vector<std::string> messageTexts() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> texts;
        for (const auto& m : messages) texts.push_back(m.text);
        return texts;
    }
};

class MediaFixture : public MachineTest<ScriptedPlatform> {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps two test runs at once (two build trees) out of each other's files.
        dir = std::filesystem::temp_directory_path() / (std::string("vexo_media_") + std::to_string(::getpid()) + "_" +
                                                        info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        // The deck and the wave port leave their files open to the machine's owner.
        resetTapeDeck(m);
        closeWaveFile(m);
        setFileWriteFaultAfter(-1);
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }

    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::vector<uint8_t> contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Puts code at an address and lets the pending reset start the processor at 0.
    void loadCode(const std::vector<uint8_t>& code, uint16_t at = 0) {
        std::copy(code.begin(), code.end(), m.mainRam + at);
        requestReset(m.cpu);
    }

    // Runs the loop's steps until HALT.
    void runUntilHalt(uint64_t maxSteps = 2000000) {
        for (uint64_t i = 0; i < maxSteps; ++i) {
            if (m.cpu.halted.load()) return;
            step(m.cpu);
        }
        FAIL() << "program did not halt";
    }

    // Runs through the paced loop's budget refills: slices of the current
    // clock (tStatesPerTick), or of 40000 T-states when it is 0 (free running).
    void runSlicesUntilHalt(int maxSlices = 1000000) {
        for (int i = 0; i < maxSlices; ++i) {
            const int32_t perTick = m.cpu.tStatesPerTick.load();
            m.cpu.tStateBudget += perTick == 0 ? 40000 : perTick;
            runBudget(m.cpu);
            if (m.cpu.halted.load()) return;
        }
        FAIL() << "program did not halt";
    }

    std::string textAt(int offset, std::size_t length) const {
        return std::string(reinterpret_cast<const char*>(m.textVram) + offset, length);
    }
};

// A Z80 routine that maps text memory at D000 (MZ-2000), copies a message
// there and halts; used as the boot program of the test disks.
inline std::vector<uint8_t> textWriterProgram(const std::string& message) {
    std::vector<uint8_t> code = {
        0x3E, 0x13,
        0xD3, 0xE8,  // LD A,13h ; OUT (E8h),A   (memory off)
        0x3E, 0xD3,
        0xD3, 0xE8,  // LD A,D3h ; OUT (E8h),A   (text memory at D000)
        0x21, 20,
        0x00,  // LD HL,message
        0x11, 0x00,
        0xD0,  // LD DE,D000h
        0x01, static_cast<uint8_t>(message.size()),
        0x00,        // LD BC,length
        0xED, 0xB0,  // LDIR
        0x76,        // HALT
    };
    for (char c : message) code.push_back(static_cast<uint8_t>(c));
    return code;
}

}  // namespace vexo::test
