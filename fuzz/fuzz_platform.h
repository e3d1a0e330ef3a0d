// The host the fuzz targets run against: no window, no sound device, no
// libraries, message boxes answered at once (questions with No), a clock that
// only sleeps advance, and a scratch folder for the files the loaders open.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vexo::fuzz {

class FuzzPlatform : public Platform {
public:
    std::string folder;  // the program folder, ending with '/'
    std::vector<std::string> librariesAsked;
    int messages = 0;

    MessageAnswer messageBox(const std::string&, const std::string&, MessageIcon, MessageButtons buttons) override {
        ++messages;
        return buttons == MessageButtons::yesNo ? MessageAnswer::no : MessageAnswer::ok;
    }
    std::string openFileDialog(const std::string&, const std::vector<FileFilter>&, const std::string&) override {
        return {};
    }
    void postCommand(int) override {}
    void sendCommand(int) override {}
    void setWindowTitle(const std::string&) override {}
    void setMenuChecked(int, bool) override {}
    void setMenuEnabled(int, bool) override {}
    void setFullScreen(bool) override {}
    void showCursor(bool) override {}
    void showFrame(const uint8_t*, const uint32_t*) override {}
    void showFrameRect(const uint8_t*, const uint32_t*, int, int, int, int) override {}
    void requestRepaint() override {}
    SoundOutput* openSoundOutput(int, int) override { return nullptr; }
    void closeSoundOutput(SoundOutput*) override {}
    void sleepMs(int ms) override { clockMs += static_cast<uint64_t>(ms); }
    uint64_t monotonicMs() override { return clockMs; }
    void startTimers(std::function<void()>) override {}
    void stopTimers() override {}
    void* openLibrary(const std::string& path) override {
        if (librariesAsked.size() < 64) librariesAsked.push_back(path);
        return nullptr;
    }
    void* findSymbol(void*, const std::string&) override { return nullptr; }
    void closeLibrary(void*) override {}
    std::string programFolder() override { return folder; }
    void debugLog(const std::string&) override {}

private:
    uint64_t clockMs = 0;
};

// The process's platform and scratch folder (in memory when /dev/shm exists).
inline FuzzPlatform& fuzzPlatform() {
    static FuzzPlatform* host = [] {
        auto* p = new FuzzPlatform;
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        const auto dir = base / ("vexo-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir, error);
        p->folder = dir.string() + "/";
        setPlatform(p);
        return p;
    }();
    return *host;
}

// Writes bytes to a file of the scratch folder and returns its path.
inline std::string writeScratchFile(const std::string& name, std::span<const uint8_t> bytes) {
    const std::string path = fuzzPlatform().folder + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) __builtin_trap();  // the harness itself is broken
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

}  // namespace vexo::fuzz
