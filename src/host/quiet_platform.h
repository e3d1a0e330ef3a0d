// A host without window, sound, timers or libraries: every call does nothing,
// message boxes take their default answer (No for questions), file dialogs are
// cancelled, and the clock moves only when something sleeps. Benchmarks, fuzz
// targets and tests derive from it and override what they watch.
#pragma once

#include "host/platform.h"

namespace vexo {

class QuietPlatform : public Platform {
public:
    MessageAnswer messageBox(const std::string&, const std::string&, MessageIcon, MessageButtons buttons) override {
        const bool question = buttons == MessageButtons::yesNo || buttons == MessageButtons::yesNoCancel;
        return question ? MessageAnswer::no : MessageAnswer::ok;
    }
    std::string openFileDialog(const std::string&, const std::vector<FileFilter>&, const std::string&) override {
        return {};
    }
    void postCommand(Command) override {}
    void sendCommand(Command) override {}
    void setWindowTitle(const std::string&) override {}
    void setMenuChecked(Command, bool) override {}
    void setMenuEnabled(Command, bool) override {}
    void setFullScreen(bool) override {}
    void showCursor(bool) override {}
    void showFrame(const uint8_t*, const uint32_t*) override {}
    void showFrameRect(const uint8_t*, const uint32_t*, int, int, int, int) override {}
    void requestRepaint() override {}
    SoundOutput* openSoundOutput(int, int) override { return nullptr; }
    void closeSoundOutput(SoundOutput*) override {}
    void sleepMs(int ms) override { clockMs += static_cast<uint64_t>(ms); }
    uint64_t monotonicMs() override { return clockMs; }
    void* openLibrary(const std::string&) override { return nullptr; }
    void* findSymbol(void*, const std::string&) override { return nullptr; }
    void closeLibrary(void*) override {}
    std::string programFolder() override { return "./"; }
    void debugLog(const std::string&) override {}

protected:
    uint64_t clockMs = 0;
};

}  // namespace vexo
