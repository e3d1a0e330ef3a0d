#include "hosts/headless/headless_runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "base/file_io.h"
#include "boot/boot_menu.h"
#include "boot/loader.h"
#include "cpu/processor.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/headless_sound.h"
#include "hosts/headless/png_writer.h"
#include "hosts/posix/stop_signals.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "session/alt_keys.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/subsystem_calls.h"
#include "session/ui_queue.h"
#include "session/window_procedure.h"
#include "snapshot/snapshot_format.h"
#include "sound/sound.h"
#include "video/frame_render.h"
#include "video/info_screen.h"
#include "video/refresh.h"

namespace vexo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int textRows = 25;
constexpr double framesPerSecond = 60;
// The longest slice: the sound feed must see every quarter of its 400 ms ring.
constexpr double longestSlice = 0.05;
// Key timing in emulated seconds: long enough for a program's key scan, short
// enough that no auto-repeat starts. The boot menu looks at the keys every
// 100 ms of wall time, so while it holds the processor keys stay down longer.
constexpr double keyHold = 0.08, keyGap = 0.06;
constexpr double menuKeyHold = 0.25, menuKeyGap = 0.15;
constexpr double modifierLead = 0.03;  // SHIFT, CTRL or GRPH before the key they change
// After the start file's program was released, the loader finishes its own
// work before the command-line settings and the first slice.
constexpr int loaderSettleMs = 20;
constexpr int settleLimitMs = 500;  // the refresh thread's last copy at the end

// T-states per 10 ms at 100 MHz, the top of the clock range.
constexpr uint64_t topClockCount = 1000000;

std::atomic<bool> uiLoopEnded{false};
HeadlessPlatform* activePlatform = nullptr;

bool writeFileReporting(const std::string& path, std::span<const uint8_t> bytes) {
    errno = 0;
    const FileWriteResult result = replaceFileBytes(path, bytes);
    if (result == FileWriteResult::ok) return true;
    const int error = errno;
    std::fprintf(stderr, "vexotrun: cannot write %s: %s\n", path.c_str(),
                 result == FileWriteResult::permissionDenied ? fileWriteProblem(result)
                 : error != 0                                ? std::strerror(error)
                                                             : fileWriteProblem(result));
    return false;
}

bool writeText(const std::string& path, const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return writeFileReporting(path, bytes);
}

bool menuShown(const MachineContext& m) { return m.iplMenuActive.load() == 1 && bootMenuState.load() != 0; }

// The processor and everything timed by emulated time, driven from one thread.
class Driver {
public:
    Driver(const HeadlessOptions& options, HeadlessPlatform& host) : o(options), host(host) {}

    void run();

    int exitCode() const {
        if (stopSignal() != 0) return exitCodeForSignal(stopSignal());
        if (wallLimitHit) return exitWallLimit;
        if (startFileFailed) return exitStartFileFailed;
        return outputsOk ? exitOk : exitOutputFailed;
    }
    void outputFailed() { outputsOk = false; }

private:
    const HeadlessOptions& o;
    HeadlessPlatform& host;
    MachineContext& m = machine();
    Clock::time_point wallStart = Clock::now();
    uint64_t now = 0;         // emulated T-states since the run began
    uint64_t rate = 4000000;  // T-states per emulated second
    bool wallLimitHit = false;
    bool startFileFailed = false;
    bool outputsOk = true;

    // Key script.
    size_t keyIndex = 0;
    enum class KeyPhase { none, modifiersDown, allDown } keyPhase = KeyPhase::none;
    std::vector<uint8_t> keysHeld;
    uint64_t keyDue = 0;
    size_t shotIndex = 0;
    std::vector<ScreenshotAt> shots;

    uint64_t at(double seconds) const {
        return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(rate)));
    }

    bool stopWanted() {
        if (stopSignal() != 0 || uiLoopEnded.load()) return true;
        // Only a run with an end can fail to reach it; one without runs until it is stopped.
        if (o.runForSeconds >= 0 &&
            std::chrono::duration<double>(Clock::now() - wallStart).count() >= o.wallLimitSeconds) {
            if (!wallLimitHit)
                std::fprintf(stderr, "vexotrun: the wall limit of %g seconds was reached before the run's end\n",
                             o.wallLimitSeconds);
            wallLimitHit = true;
            return true;
        }
        return false;
    }

    bool startupDone() const { return m.maxClockCount.load() != 0 && (m.processorHeld.load() == 0 || menuShown(m)); }

    void applyCommandLine() {
        // After the start file: a snapshot restores the display and the clock.
        if (o.colour) uiQueue().sendCommand(commandColourDisplay);
        if (o.clockMhz != 0) {
            const int32_t khz = o.clockMhz * 1000;
            m.cpuClockKhz.store(khz);
            setClock(khz);
            soundClockChanged(khz);
        }
        rate = static_cast<uint64_t>(std::max(m.cpuClockKhz.load(), 1)) * 1000;
    }

    // Runs the processor for at least `length` T-states, ending between two
    // instructions at the first count at or past the target. Returns the
    // T-states run (0 when the processor is held or did not take the tick).
    uint64_t runSlice(uint64_t length) {
        for (int spins = 0; cpu.waitingForTick.load() != 1; ++spins) {
            if (m.processorHeld.load() == 1 || stopWanted()) return 0;
            if (spins > 100) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (m.processorHeld.load() == 1) return 0;
        const uint64_t before = getTotalTStates();
        cpu.tStatesPerTick.store(static_cast<int32_t>(std::clamp<uint64_t>(length, 1, 0x7FFFFFFF)));
        pacingTick();
        for (int spins = 0; cpu.waitingForTick.load() != 1; ++spins) {
            if (spins > 200)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            else
                std::this_thread::yield();
        }
        return getTotalTStates() - before;
    }

    // The sound card of the virtual device plays where emulated time is.
    void feedSound() {
        HeadlessSoundOutput* out = host.soundOutput();
        if (out == nullptr) return;
        out->setPlayCursor(static_cast<int>(soundRingIndex(getTotalTStates(), soundState().tStatesPerHalf.load())));
        soundTimerTickCallback();
    }

    bool screenShows(const std::string& text) const { return textScreenDump().find(text) != std::string::npos; }

    void releaseHeldKeys() {
        for (auto k = keysHeld.rbegin(); k != keysHeld.rend(); ++k) keyEvent({*k, KeyAction::release, false});
        keysHeld.clear();
    }

    void typeDueKeys() {
        const bool held = m.processorHeld.load() == 1;
        while (keyIndex < o.keys.size() && now >= keyDue) {
            const KeyStep& step = o.keys[keyIndex];
            if (keyPhase == KeyPhase::allDown) {
                releaseHeldKeys();
                keyPhase = KeyPhase::none;
                keyDue = now + at(held ? menuKeyGap : keyGap);
                ++keyIndex;
                continue;
            }
            switch (step.kind) {
                case KeyStep::Kind::keys:
                    if (step.alt) {
                        // A command of the window: it changes state or posts
                        // to the UI queue, as the window's Alt key does.
                        onAltKey({step.keys.back(), KeyAction::press, true, false});
                        keyDue = now + at(keyGap);
                        ++keyIndex;
                        continue;
                    }
                    if (keyPhase == KeyPhase::none && step.keys.size() > 1) {
                        // Modifiers go down first, as a user's fingers do: a
                        // key scan that reads the modifier row before the
                        // key's row then sees both.
                        keysHeld.assign(step.keys.begin(), step.keys.end() - 1);
                        for (uint8_t k : keysHeld) keyEvent({k, KeyAction::press, false});
                        keyPhase = KeyPhase::modifiersDown;
                        keyDue = now + at(modifierLead);
                        return;
                    }
                    keysHeld.push_back(step.keys.back());
                    keyEvent({step.keys.back(), KeyAction::press, false});
                    keyPhase = KeyPhase::allDown;
                    keyDue = now + at(held ? menuKeyHold : keyHold);
                    break;
                case KeyStep::Kind::wait:
                    keyDue = now + at(step.seconds);
                    ++keyIndex;
                    break;
                case KeyStep::Kind::waitText:
                    if (screenShows(step.text)) {
                        ++keyIndex;
                    } else {
                        keyDue = now + at(1 / framesPerSecond);  // looked at again each frame
                        return;
                    }
                    break;
            }
        }
    }

    void takeDueScreenshots() {
        while (shotIndex < shots.size() && now >= at(shots[shotIndex].seconds)) {
            handlePaint();
            if (!writeScreenshot(shots[shotIndex].path)) outputsOk = false;
            ++shotIndex;
        }
    }

    uint64_t nextEvent(uint64_t end) const {
        uint64_t next = std::min(end, now + std::max<uint64_t>(at(longestSlice), 1));
        if (keyIndex < o.keys.size()) next = std::min(next, std::max(keyDue, now + 1));
        if (shotIndex < shots.size()) next = std::min(next, std::max(at(shots[shotIndex].seconds), now + 1));
        return next;
    }

    void writeOutputs();
};

void Driver::run() {
    // Start-up: the host measurement, then the start file's program or the boot menu.
    while (!startupDone()) {
        if (stopWanted()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m.processorHeld.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(loaderSettleMs));
    host.setQuickSleeps(false);
    startFileFailed = !o.startFile.empty() && host.messagesShown() > 0;
    // On emulated time the host's speed limits nothing: the top of the clock
    // range stands for it, so that no output depends on the host measured.
    m.maxClockCount.store(topClockCount);
    applyCommandLine();
    if (HeadlessSoundOutput* out = host.soundOutput()) out->startRun();

    shots = o.screenshotsAt;
    std::stable_sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    const uint64_t end = o.runForSeconds < 0 ? std::numeric_limits<uint64_t>::max() : at(o.runForSeconds);

    Clock::time_point paceWall = Clock::now(), lastWall = paceWall;
    bool started = false;
    uint64_t paceT = now;
    while (!stopWanted()) {
        typeDueKeys();
        takeDueScreenshots();
        if (now >= end) break;
        const uint64_t next = nextEvent(end);
        const Clock::time_point wall = Clock::now();
        if (m.processorHeld.load() == 1) {
            // The boot menu or the pause holds the processor: its time is the
            // wall clock's. Other holds last only while a command runs.
            if (menuShown(m) || m.paused.load() == 1) {
                const double seconds = std::chrono::duration<double>(wall - lastWall).count();
                now = std::min(next, now + at(seconds));
            }
            lastWall = wall;
            paceWall = wall;
            paceT = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        lastWall = wall;
        if (!started) {
            // The first tick after the start-up may only end the run the host
            // measurement stopped (its budget then waits for the next tick):
            // one T-state is all that can carry over into the first real slice.
            now += runSlice(1);
            started = true;
            continue;
        }
        now += runSlice(next - now);
        feedSound();
        if (!o.turbo) {
            // Paced: emulated time keeps step with the wall clock; a host that
            // falls behind drops the lost time instead of hurrying.
            const auto due = paceWall + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                            static_cast<double>(now - paceT) / static_cast<double>(rate)));
            const auto after = Clock::now();
            if (due > after)
                std::this_thread::sleep_for(due - after);
            else if (after - due > std::chrono::milliseconds(200)) {
                paceWall = after;
                paceT = now;
            }
        }
    }
    releaseHeldKeys();
    // The recording ends where emulated time does, not at the last whole block.
    if (HeadlessSoundOutput* out = host.soundOutput()) {
        const auto total =
            static_cast<uint64_t>(std::llround(static_cast<double>(now) * soundSampleRate / static_cast<double>(rate)));
        out->endRun(soundPendingSamples(), total);
    }
    writeOutputs();
    host.setQuickSleeps(true);  // the shutdown that follows
}

void Driver::writeOutputs() {
    // The processor takes no more ticks: the machine stands still for the
    // dumps. The refresh thread copies what is left, then one full repaint
    // brings the frame, the colour tables and the dirty marks up to date, so
    // the pictures and the snapshot hold the same bytes however far behind
    // the display was when the run ended.
    for (int waited = 0; waited < settleLimitMs && m.refreshRequest.load() != 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    handlePaint();
    const std::string text = textScreenDump();
    if (!o.textPath.empty()) outputsOk &= writeText(o.textPath, text);
    for (const std::string& expected : o.expectTexts) {
        if (text.find(expected) != std::string::npos) continue;
        std::fprintf(stderr, "vexotrun: expected text not on the screen: \"%s\"\n", expected.c_str());
        outputsOk = false;
    }
    if (!o.screenshotPath.empty()) outputsOk &= writeScreenshot(o.screenshotPath);
    if (o.framesHash) {
        const std::vector<uint8_t> pixels = host.framePixels();
        const std::array<uint32_t, 256> colours = host.frameColours();
        std::printf("frames-hash %016llx\n", static_cast<unsigned long long>(frameHash(pixels, colours.data())));
        std::fflush(stdout);
    }
    if (!o.snapshotPath.empty()) {
        const uint32_t held = m.processorHeld.exchange(1);  // saved as a save from the menu would be
        const std::vector<uint8_t> file = buildSnapshot();
        m.processorHeld.store(held);
        outputsOk &= writeFileReporting(o.snapshotPath, file);
    }
    for (int d = 0; d < 4; ++d) {
        if (!driveHoldsImage(d) || !driveIsModified(d)) continue;
        if (!o.diskWriteBack) {
            std::fprintf(stderr, "vexotrun: drive %d: changes to %s dropped (--disk-write-back yes keeps them)\n",
                         d + 1, driveImageFile(d).c_str());
        } else if (!writeBackDiskImage(d)) {
            std::fprintf(stderr, "vexotrun: drive %d: cannot write back %s\n", d + 1, driveImageFile(d).c_str());
            outputsOk = false;
        }
    }
    // The runner answered for the disks: the closing question is not asked again.
    host.answerQuestionsQuietly(MessageAnswer::no);
}

}  // namespace

uint64_t frameHash(const std::vector<uint8_t>& pixels, const uint32_t* colours) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t p : pixels) {
        const uint32_t rgb = colours[p] & 0xFFFFFF;
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= (rgb >> shift) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

std::string textScreenDump() {
    const MachineContext& m = machine();
    std::string out;
    if (infoPageShown(m)) {
        // The information page (Alt+F2, or the pause) is the text the screen
        // shows, over the dimmed machine text: the dump is that page.
        std::lock_guard lock(viewMutex);
        composeInfoText();
        for (int row = 0; row < textRows; ++row) {
            std::string line = infoRow(row);
            line.resize(80, ' ');
            for (char& c : line)
                if (c < 0x20 || c >= 0x7F) c = '.';
            out += line + '\n';
        }
        return out;
    }
    const int columns = (m.ioLatches->latchE8 & 0x20) ? 80 : 40;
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
    if (png.empty()) {
        std::fprintf(stderr, "vexotrun: cannot write %s: the picture could not be encoded\n", path.c_str());
        return false;
    }
    return writeFileReporting(path, png);
}

int runHeadless(const HeadlessOptions& options) {
    HeadlessPlatform host;
    host.setRecordWav(options.wavPath);
    host.setDebugLog(options.debugLog);
    setPlatform(&host);
    activePlatform = &host;
    uiLoopEnded.store(false);
    installStopSignals();  // main() did so already; a runner started elsewhere (tests) does it here

    StartOptions start;
    start.startFile = options.startFile;
    start.modeMz80b = options.mode80b;
    // What the start file's loading says when it fails (a snapshot's load shares the loader's caption).
    host.countMessagesCaptioned({loaderCaption, diskCaption});
    host.setQuickSleeps(true);  // start-up, until the driver has seen it through
    startApplication(start);

    Driver driver(options, host);
    std::thread driverThread([&] {
        driver.run();
        uiQueue().post({UiMessageKind::close, 0, {}});
    });
    const int loopCode = host.runUiLoop([] { checkMachineRequests(); });
    uiLoopEnded.store(true);
    driverThread.join();
    finishApplication();
    if (!host.soundRecordingHealthy()) driver.outputFailed();
    activePlatform = nullptr;
    setPlatform(nullptr);
    const int code = driver.exitCode();
    return code != exitOk ? code : loopCode;
}

}  // namespace vexo
