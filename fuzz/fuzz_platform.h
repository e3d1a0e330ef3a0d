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

#include "host/quiet_platform.h"

namespace vexo::fuzz {

class FuzzPlatform : public QuietPlatform {
public:
    std::string folder;  // the program folder, ending with '/'
    std::vector<std::string> librariesAsked;
    int messages = 0;

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override {
        ++messages;
        return QuietPlatform::messageBox(caption, text, icon, buttons);
    }
    void* openLibrary(const std::string& path) override {
        if (librariesAsked.size() < 64) librariesAsked.push_back(path);
        return nullptr;
    }
    std::string programFolder() override { return folder; }
};

// The fuzz targets' platform and scratch folder (in memory when /dev/shm exists).
inline FuzzPlatform& fuzzPlatform() {
    static FuzzPlatform* host = [] {
        auto* p = new FuzzPlatform;
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        const auto dir = base / ("vexo-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir, error);
        p->folder = dir.string() + "/";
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
