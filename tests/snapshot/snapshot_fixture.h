// A machine of the test's own, a recording host and a scratch folder for the
// snapshot tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "host/quiet_platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine_test.h"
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
    void setMenuChecked(Command command, bool checked) override { checks[command] = checked; }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
};

class SnapshotFixture : public ::testing::Test {
protected:
    RecordingPlatform host;
    std::unique_ptr<MachineContext> owned = machineFor(host);
    // The test's machine; restart and clearMachineAsLoaderDoes put a fresh one here.
    MachineContext* m = owned.get();
    std::filesystem::path folder;

    void SetUp() override {
        std::random_device entropy;
        folder = std::filesystem::temp_directory_path() / ("vexo-snapshot-" + std::to_string(entropy()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        setFileWriteFaultAfter(-1);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A fresh machine, host record and folder for the next case of a table.
    void restart() {
        TearDown();
        host = RecordingPlatform{};
        freshMachine();
        SetUp();
    }

    // Replaces the test's machine with a fresh one.
    void freshMachine() {
        owned = makeMachine(host, 4000);
        m = owned.get();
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
        freshMachine();
        uint8_t* bytes[] = {
            &m->cpu.A,    &m->cpu.B,    &m->cpu.C,    &m->cpu.D,    &m->cpu.E,    &m->cpu.F,    &m->cpu.H,
            &m->cpu.L,    &m->cpu.altA, &m->cpu.altB, &m->cpu.altC, &m->cpu.altD, &m->cpu.altE, &m->cpu.altF,
            &m->cpu.altH, &m->cpu.altL, &m->cpu.R,    &m->cpu.I,    &m->cpu.iff1, &m->cpu.iff2, &m->cpu.interruptMode};
        for (uint8_t* b : bytes) *b = 0;
        m->cpu.IX = m->cpu.IY = m->cpu.SP = m->cpu.PC = 0;
        host.titles.clear();
        host.checks.clear();
        host.sleeps.clear();
        host.messages.clear();
    }
};

}  // namespace vexo::test
