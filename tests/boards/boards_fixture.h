// A created machine, a platform that opens real libraries with dlopen, and a
// scratch program folder holding the configuration file.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boards/board_table.h"
#include "machine_fixture.h"

namespace vexo::test {

// The fake platform of the machine tests, with dynamic libraries and a program folder.
class BoardHost : public FakePlatform {
public:
    std::string folder;  // ends with '/'
    std::vector<std::string> opened;
    int closed = 0;

    void* openLibrary(const std::string& path) override {
        opened.push_back(path);
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void* findSymbol(void* library, const std::string& name) override { return dlsym(library, name.c_str()); }
    void closeLibrary(void* library) override {
        ++closed;
        dlclose(library);
    }
    std::string programFolder() override { return folder; }

    std::vector<std::string> messages;  // "caption: text"
    std::string debugText;
    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon,
                             MessageButtons) override {
        messages.push_back(caption + ": " + text);
        return MessageAnswer::ok;
    }
    void debugLog(const std::string& text) override { debugText += text; }
};

inline std::string testBoardPath(const char* name) { return std::string(TEST_BOARD_DIR) + "/" + name + ".so"; }

// The test's own handle on a test board library: the loader's dlopen of the
// same path reaches the same instance, and this one keeps it alive.
inline void* testBoardHandle(const char* name) {
    void* handle = dlopen(testBoardPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) ADD_FAILURE() << dlerror();
    return handle;
}

template <typename Function>
Function testBoardFunction(const char* board, const char* name) {
    void* symbol = dlsym(testBoardHandle(board), name);
    if (symbol == nullptr) ADD_FAILURE() << "missing " << name;
    return reinterpret_cast<Function>(symbol);
}

// The test board's controls (test_board.c).
struct TestBoard {
    explicit TestBoard(const char* name)
        : reset(testBoardFunction<void (*)()>(name, "testBoardReset")),
          setup(testBoardFunction<void (*)(int, int, int, int, int, uint32_t)>(name, "testBoardSetup")),
          count(testBoardFunction<int (*)(int)>(name, "testBoardCount")),
          command(testBoardFunction<void (*)(int, int, uint8_t)>(name, "testBoardCommand")),
          page(testBoardFunction<uint8_t* (*)()>(name, "testBoardPage")) {}
    void (*reset)();
    void (*setup)(int slot, int accept, int storeRecord, int firstPort, int portCount, uint32_t flags);
    int (*count)(int which);
    void (*command)(int slot, int command, uint8_t operand);
    uint8_t* (*page)();

    int infoCalls() const { return count(0); }
    int initCalls() const { return count(1); }
    int finalizeCalls() const { return count(2); }
    int dialogCalls() const { return count(3); }
    int initPortRead() const { return count(4); }
};

class BoardsFixture : public MachineFixture {
protected:
    BoardHost boardHost;
    std::filesystem::path folderPath;

    void SetUp() override {
        MachineFixture::SetUp();
        static std::atomic<int> serial{0};
        folderPath = std::filesystem::temp_directory_path() /
                     ("vexo_boards_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(folderPath);
        std::filesystem::create_directories(folderPath);
        boardHost.folder = folderPath.string() + "/";
        m.hostPlatform = &boardHost;  // the boards' libraries, folder and messages
    }

    BoardRack& rack() { return *m.boards; }

    void TearDown() override {
        unloadBoards(rack());
        std::error_code ignored;
        std::filesystem::remove_all(folderPath, ignored);
        MachineFixture::TearDown();
    }

    std::string configPath() const { return (folderPath / "VexoTrunIoBox.INI").string(); }

    void writeConfig(const std::string& text) const {
        std::ofstream out(configPath(), std::ios::binary);
        out << text;
    }

    std::string readConfig() const {
        std::ifstream in(configPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A configuration file listing (slot, library path) pairs.
    void configureBoards(const std::vector<std::pair<int, std::string>>& boards) const {
        std::string text = "[EXTEND_BOARD]\r\n";
        for (const auto& [slot, path] : boards) text += "ExtBoard" + std::to_string(slot) + "=" + path + "\r\n";
        writeConfig(text);
    }

    // Puts a link to a test board into the program folder, so that the
    // configuration can name it without a folder; returns the name.
    std::string linkBoard(const char* board, const std::string& linkName) const {
        std::error_code ignored;
        std::filesystem::create_symlink(testBoardPath(board), folderPath / linkName, ignored);
        return linkName;
    }

    std::vector<int> presentSlots() const {
        std::vector<int> slots;
        for (int s = 0; s < boardSlotCount; ++s)
            if (presentBoard(*m.boards, s) != nullptr) slots.push_back(s);
        return slots;
    }
};

}  // namespace vexo::test
