#include "hosts/headless/headless_runner.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "base/file_io.h"
#include "cpu/processor.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/png_writer.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "session/alt_keys.h"
#include "session/application.h"
#include "session/dialog_models.h"
#include "session/ui_queue.h"
#include "session/window_procedure.h"

namespace vexo {

namespace {

constexpr int keyHoldMs = 250;  // longer than two 100 ms passes of the boot menu
constexpr int keyGapMs = 150;
constexpr int settleMs = 600;  // after the speed measurement: start file or first menu pass
constexpr int textRows = 25;

std::atomic<bool> interrupted{false};
HeadlessPlatform* activePlatform = nullptr;

void onSignal(int) { interrupted.store(true); }

// Sleeps in small steps; false when stop was raised meanwhile.
bool pause(int ms, const std::atomic<bool>& stop) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (stop.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stop.load();
}

bool hostSpeedMeasured() {
    const MachineContext* m = machinePointer();
    return m != nullptr && m->maxClockCount.load() != 0;
}

void typeKeys(const std::vector<uint8_t>& keys, const std::atomic<bool>& stop) {
    while (!hostSpeedMeasured())
        if (!pause(10, stop)) return;
    if (!pause(settleMs, stop)) return;
    for (uint8_t vk : keys) {
        keyEvent({vk, KeyAction::press, false});
        const bool go = pause(keyHoldMs, stop);
        keyEvent({vk, KeyAction::release, false});
        if (!go || !pause(keyGapMs, stop)) return;
    }
}

bool writeText(const std::string& path, const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (replaceFileBytes(path, bytes) == FileWriteResult::ok) return true;
    std::fprintf(stderr, "vexotrun: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

bool keysForText(const std::string& text, std::vector<uint8_t>& keys, char& bad) {
    keys.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            keys.push_back(0x0D);
            ++i;
        } else if (c == '\n') {
            keys.push_back(0x0D);
        } else if (c >= 'a' && c <= 'z') {
            keys.push_back(static_cast<uint8_t>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
            keys.push_back(static_cast<uint8_t>(c));
        } else if (c == '/') {
            keys.push_back(0xBF);
        } else if (c == '.') {
            keys.push_back(0xBE);
        } else if (c == ',') {
            keys.push_back(0xBC);
        } else if (c == '-') {
            keys.push_back(0xBD);
        } else {
            bad = c;
            return false;
        }
    }
    return true;
}

std::string textScreenDump() {
    const MachineContext& m = machine();
    const int columns = (m.ioLatches->latchE8 & 0x20) ? 80 : 40;
    std::string out;
    for (int row = 0; row < textRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const uint8_t c = m.textVram[columns * row + col];
            out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
        }
        out += '\n';
    }
    return out;
}

bool writeScreenshot(const std::string& path) {
    if (activePlatform == nullptr) return false;
    const std::vector<uint8_t> pixels = activePlatform->framePixels();
    const std::array<uint32_t, 256> colours = activePlatform->frameColours();
    const std::vector<uint8_t> png = encodeIndexedPng(frameWidth, frameHeight, pixels, colours);
    if (!png.empty() && replaceFileBytes(path, png) == FileWriteResult::ok) return true;
    std::fprintf(stderr, "vexotrun: cannot write %s\n", path.c_str());
    return false;
}

int runHeadless(const HeadlessOptions& options) {
    HeadlessPlatform host;
    host.setRecordWav(options.wavPath);
    host.setDebugLog(options.debugLog);
    setPlatform(&host);
    activePlatform = &host;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    StartOptions start;
    start.startFile = options.startFile;
    start.modeMz80b = options.mode80b;
    start.colourDisplay = options.colour;
    startApplication(start);

    std::vector<uint8_t> keys;
    char bad = 0;
    keysForText(options.keys, keys, bad);  // validated by the command line
    std::atomic<bool> stopTyping{false};
    std::thread typist;
    if (!keys.empty()) typist = std::thread(typeKeys, std::cref(keys), std::cref(stopTyping));

    const auto begin = std::chrono::steady_clock::now();
    bool clockApplied = options.clockMhz == 0;
    bool closing = false;
    bool outputsOk = true;
    const auto idle = [&] {
        checkMachineRequests();
        if (!clockApplied && hostSpeedMeasured()) {
            // As the Clock dialog would set it, once the host's top speed is known.
            MachineContext& m = machine();
            const int32_t khz = ClockDialogModel::clockFor(std::to_string(options.clockMhz), m.maxClockCount.load());
            m.cpuClockKhz.store(khz);
            setClock(khz);
            soundClockChanged(khz);
            clockApplied = true;
        }
        if (closing) return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!interrupted.load() && (options.runForSeconds < 0 || elapsed < options.runForSeconds)) return;
        closing = true;
        stopTyping.store(true);
        MachineContext& m = machine();
        const uint32_t held = m.processorHeld.exchange(1);  // a still machine for the dumps
        host.sleepMs(100);
        waitForProcessorParked();
        if (!options.textPath.empty()) outputsOk &= writeText(options.textPath, textScreenDump());
        if (!options.screenshotPath.empty()) {
            onPaint();  // brings the kept frame and its colours up to date
            outputsOk &= writeScreenshot(options.screenshotPath);
        }
        m.processorHeld.store(held);
        if (!options.snapshotPath.empty()) saveSnapshotTo(options.snapshotPath);
        uiQueue().post({UiMessageKind::close, 0, {}});
    };
    const int exitCode = host.runUiLoop(idle);
    stopTyping.store(true);
    if (typist.joinable()) typist.join();
    finishApplication();
    activePlatform = nullptr;
    setPlatform(nullptr);
    return exitCode != 0 ? exitCode : outputsOk ? 0 : 1;
}

}  // namespace vexo
