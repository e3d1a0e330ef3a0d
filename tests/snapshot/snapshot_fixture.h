// A freshly created machine, a recording host and a scratch folder for the
// snapshot tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "host/quiet_platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "snapshot/snapshot_file.h"
#include "system/machine_setup.h"
#include "system/port_tables.h"

namespace vexo::test {

class RecordingPlatform : public QuietPlatform {
public:
    struct Message {
        std::string caption;
        std::string text;
    };
    std::vector<Message> messages;
    std::vector<int> sleeps;
    std::vector<std::string> titles;
    std::map<int, bool> checks;

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon,
                             MessageButtons) override {
        messages.push_back({caption, text});
        return MessageAnswer::ok;
    }
    int runDialog(DialogModel&) override { return 0; }
    void setWindowTitle(const std::string& title) override { titles.push_back(title); }
    void setMenuChecked(int command, bool checked) override { checks[command] = checked; }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
};

class SnapshotFixture : public ::testing::Test {
protected:
    RecordingPlatform host;
    MachineContext* m = nullptr;
    std::filesystem::path folder;

    void SetUp() override {
        host = RecordingPlatform{};
        setPlatform(&host);
        m = &createMachine(4000);
        machine().videoWriteNotices = {};
        resetKeyboard(machine());
        resetSavePathOverride(machine());
        setFileWriteFaultAfter(-1);
        std::random_device entropy;
        folder = std::filesystem::temp_directory_path() / ("vexo-snapshot-" + std::to_string(entropy()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        setFileWriteFaultAfter(-1);
        resetSavePathOverride(machine());
        machine().videoWriteNotices = {};
        resetKeyboard(machine());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A fresh machine and folder for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    static std::vector<uint8_t> readAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeAll(const std::string& file, const std::vector<uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void setCurrentFile(const std::string& text) {
        std::memset(m->currentFile, 0, currentFileSize);
        std::memcpy(m->currentFile, text.data(), std::min<size_t>(text.size(), currentFileSize - 1));
    }
    // The loader's part before the snapshot reader runs: held, reset requested, machine cleared.
    // The registers are zeroed too, so that nothing restored can be mistaken for a leftover.
    void clearMachineAsLoaderDoes() {
        m = &createMachine(4000);
        uint8_t* bytes[] = {&machine().cpu.A,    &machine().cpu.B,    &machine().cpu.C,
                            &machine().cpu.D,    &machine().cpu.E,    &machine().cpu.F,
                            &machine().cpu.H,    &machine().cpu.L,    &machine().cpu.altA,
                            &machine().cpu.altB, &machine().cpu.altC, &machine().cpu.altD,
                            &machine().cpu.altE, &machine().cpu.altF, &machine().cpu.altH,
                            &machine().cpu.altL, &machine().cpu.R,    &machine().cpu.I,
                            &machine().cpu.iff1, &machine().cpu.iff2, &machine().cpu.interruptMode};
        for (uint8_t* b : bytes) *b = 0;
        machine().cpu.IX = machine().cpu.IY = machine().cpu.SP = machine().cpu.PC = 0;
        host.titles.clear();
        host.checks.clear();
        host.sleeps.clear();
        host.messages.clear();
    }
};

}  // namespace vexo::test
