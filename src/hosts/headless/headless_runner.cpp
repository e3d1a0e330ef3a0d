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
#include "boot/tape_media.h"
#include "cpu/processor.h"
#include "debugger/commands.h"
#include "debugger/engine.h"
#include "formats/file_kinds.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/headless_sound.h"
#include "hosts/headless/png_writer.h"
#include "hosts/posix/host_session.h"
#include "hosts/posix/line_reader.h"
#include "hosts/posix/stop_signals.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "session/alt_keys.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/emulation_loop.h"
#include "session/key_typer.h"
#include "session/tape_saving.h"
#include "session/ui_queue.h"
#include "session/window_events.h"
#include "snapshot/snapshot_format.h"
#include "sound/sound.h"
#include "video/frame_render.h"
#include "video/info_screen.h"
#include "video/refresh.h"

namespace vexo {

namespace {

using Clock = std::chrono::steady_clock;

// The longest slice: the sound feed must see every quarter of its 400 ms ring.
constexpr double longestSlice = 0.05;

// T-states per 10 ms at 100 MHz, the top of the clock range.
constexpr uint64_t topClockCount = 1000000;
constexpr size_t debugTraceLength = 10000;  // instructions kept for `trace FILE` in --debug runs

HeadlessPlatform* activePlatform = nullptr;

// The wall clock's deadline of a --run-for run, as steady-clock ticks (max: none).
std::atomic<Clock::rep> wallDeadline{std::numeric_limits<Clock::rep>::max()};

// An output waiting for a pipe's reader gives up on a stop signal or at the wall limit.
bool outputWaitOver() { return stopSignal() != 0 || Clock::now().time_since_epoch().count() >= wallDeadline.load(); }

bool writeFileReporting(const std::string& path, std::span<const uint8_t> bytes) {
    const FileWriteResult result = replaceFileBytes(path, bytes);
    if (result == FileWriteResult::ok) return true;
    std::fprintf(stderr, "vexotrun: cannot write %s: %s\n", path.c_str(), lastWriteProblem(path, result).c_str());
    return false;
}

// Why a --basic file cannot serve as the interpreter: not there, not
// readable, or no tape at all; empty when it can (or none was given).
std::string interpreterProblem(const std::string& path) {
    if (path.empty()) return {};
    if (std::string problem = fileReadProblem(path); !problem.empty()) return problem;
    switch (detectFileKind(path)) {
        case FileKind::tapeFile:
        case FileKind::tapeFileWithWave:
        case FileKind::directTapeImage:
        case FileKind::tapeRecording:
            return {};
        default:
            return path + " is no tape file or recording, which the BASIC interpreter must be";
    }
}

bool writeText(const std::string& path, const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return writeFileReporting(path, bytes);
}

// The machine's loop and everything else of the run, on the calling thread:
// the UI queue drains between two slices.
class Driver {
public:
    Driver(const HeadlessOptions& options, HeadlessPlatform& host, HostSession& parts)
        : o(options), host(host), parts(parts) {}

    void run();

    int exitCode() const {
        if (stopSignal() != 0) return exitCodeForSignal(stopSignal());
        if (startFileFailed || tapeFailed) return exitStartFileFailed;
        if (wallLimitHit) return exitWallLimit;
        return outputsOk ? exitOk : exitOutputFailed;
    }
    void outputFailed() { outputsOk = false; }
    // Why the --basic interpreter cannot be used (the run then ends as a failed start file).
    std::string basicProblem;

private:
    const HeadlessOptions& o;
    HeadlessPlatform& host;
    HostSession& parts;
    MachineContext& m = parts.session().machine;
    EmulationLoop& loop = parts.loop();
    KeyTyper& typer = loop.typer();  // the key script, and LOAD and RUN for a BASIC program's tape
    Clock::time_point wallStart = Clock::now();
    uint64_t start = 0;  // the loop's time when the run began
    bool uiLoopEnded = false;
    bool wallLimitHit = false;
    bool startFileFailed = false;
    bool tapeFailed = false;  // --tape, --disk, {TAPE} or {DISK} named media that cannot be used
    bool outputsOk = true;

    size_t shotIndex = 0;
    std::vector<ScreenshotAt> shots;

    uint64_t now() const { return loop.now() - start; }
    uint64_t at(double seconds) const { return loop.at(seconds); }

    // Runs what the UI queue holds (commands, repaints, the close), as the window's loop would.
    void drainUi() {
        if (parts.session().uiQueue.drain()) uiLoopEnded = true;
    }

    bool stopWanted() {
        if (stopSignal() != 0 || uiLoopEnded || tapeFailed) return true;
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

    void applyCommandLine() {
        // After the start file: a snapshot restores the display and the clock.
        if (o.colour) parts.session().uiQueue.sendCommand(commandColourDisplay);
        if (o.clockMhz != 0) {
            const int32_t khz = o.clockMhz * 1000;
            m.cpuClockKhz.store(khz);
            setClock(m.cpu, khz);
            soundSetClock(m, khz);
        }
    }

    // The sound card of the virtual device plays where emulated time is.
    void feedSound() {
        HeadlessSoundOutput* out = host.soundOutput();
        if (out == nullptr) return;
        out->setPlayCursor(
            static_cast<int>(soundRingIndex(getTotalTStates(m.cpu), soundState(m).tStatesPerHalf.load())));
        soundFeed(m);
    }

    void checkTyping() {
        if (!typer.failure().empty() && !tapeFailed) {
            std::fprintf(stderr, "vexotrun: %s\n", typer.failure().c_str());
            tapeFailed = true;
        }
    }

    void takeDueScreenshots() {
        while (shotIndex < shots.size() && now() >= at(shots[shotIndex].seconds)) {
            handlePaint(m);
            if (!writeScreenshot(shots[shotIndex].path)) outputsOk = false;
            ++shotIndex;
        }
    }

    // --debug: the debugger's commands, from standard input or the script.
    std::FILE* debugInput = nullptr;
    LineReader debugLines;
    bool debuggerEnded = false;  // quit or the end of its input ended the run, as the user chose
    uint64_t debugStopShown = 0;

    void startDebugger() {
        if (!o.debug) return;
        debugInput = o.debugScriptPath.empty() ? stdin : std::fopen(o.debugScriptPath.c_str(), "r");
        if (!debugInput) {
            std::fprintf(stderr, "vexotrun: cannot read %s\n", o.debugScriptPath.c_str());
            outputsOk = false;
            return;
        }
        debugLines.setInput(fileno(debugInput));
        parts.debugger().setTraceLength(debugTraceLength);
        parts.debugger().pause(StopReason::start);
    }

    // While the machine is stopped: says where and why, then runs commands
    // until one lets it run. False when the session ends (quit, end of input).
    bool serviceDebugger() {
        DebugEngine& debugger = parts.debugger();
        if (!debugInput || !debugger.stopped()) return true;
        const StopEvent stop = debugger.lastStop();
        if (stop.serial != debugStopShown) {
            debugStopShown = stop.serial;
            std::fputs(stopLine(debugger).c_str(), stdout);
            std::fflush(stdout);
        }
        for (;;) {
            // Waits on the input with an eye on the stop signals and the wall limit.
            const std::optional<std::string> line = debugLines.next([this] { return stopWanted(); });
            if (!line) {
                debuggerEnded = stopSignal() == 0;
                return false;
            }
            const CommandResult r = runDebugCommand(debugger, m, *line, o.debugFolder);
            std::fputs(r.output.c_str(), stdout);
            std::fflush(stdout);
            if (r.quit) {
                debuggerEnded = true;
                return false;
            }
            if (r.resumes) return true;
        }
    }

    uint64_t nextEvent(uint64_t end) const {
        uint64_t next = std::min(end, now() + std::max<uint64_t>(at(longestSlice), 1));
        if (shotIndex < shots.size()) next = std::min(next, std::max(at(shots[shotIndex].seconds), now() + 1));
        return next;
    }

    void writeOutputs();
};

void Driver::run() {
    // Start-up: the start file's program or the boot menu. On emulated time
    // the host's speed limits nothing: the top of the clock range stands for
    // it, so that no output depends on the host.
    loop.start(o.startFile, topClockCount);
    drainUi();
    startFileFailed = (!o.startFile.empty() && host.messagesShown() > 0) || !basicProblem.empty();
    if (!basicProblem.empty()) std::fprintf(stderr, "vexotrun: --basic: %s\n", basicProblem.c_str());
    if (startFileFailed) {
        // Nothing to run: the outputs show the machine as the failure left
        // it, with the boot menu it asks for drawn.
        for (int pass = 0; pass < 10 && m.bootMenuState.load() == 0; ++pass) {
            loop.run(at(bootPassMs / 1000.0));
            drainUi();
        }
        writeOutputs();
        return;
    }
    applyCommandLine();
    // --tape: in the deck beside what the start file booted.
    if (!o.tapePath.empty()) {
        if (!insertTapeMedium(m, o.tapePath)) {
            std::fprintf(stderr, "vexotrun: the tape %s could not be put in the deck\n", o.tapePath.c_str());
            tapeFailed = true;
        } else if (o.tapeWritable) {
            setTapeWriteProtected(m, false);
        }
    }
    // --disk: into their drives as DISK > DRIVE N puts them, without a reset.
    for (const auto& [drive, path] : o.disks) {
        if (!insertChosenImage(parts.session(), drive, path)) {
            std::fprintf(stderr, "vexotrun: the disk image %s could not be put into drive %d\n", path.c_str(),
                         drive + 1);
            tapeFailed = true;
        }
    }
    if (o.keyHold > 0) typer.setKeyTiming(o.keyHold, defaultKeyGap);
    typer.setTapesWritable(o.tapeWritable);
    if (HeadlessSoundOutput* out = host.soundOutput()) out->startRun();
    typer.append(o.keys);
    start = loop.now();

    shots = o.screenshotsAt;
    std::stable_sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    const uint64_t end = o.runForSeconds < 0 ? std::numeric_limits<uint64_t>::max() : at(o.runForSeconds);

    Clock::time_point paceWall = Clock::now();
    uint64_t paceT = now();
    startDebugger();
    while (!stopWanted()) {
        if (!serviceDebugger()) break;
        takeDueScreenshots();
        if (now() >= end) break;
        const uint64_t before = now();
        loop.run(nextEvent(end) - now());
        loop.presentFrame();
        feedSound();
        drainUi();
        checkTyping();
        if (!o.turbo && now() != before) {
            // Paced: emulated time keeps step with the wall clock; a host that
            // falls behind drops the lost time instead of hurrying.
            const auto due = paceWall + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                            static_cast<double>(now() - paceT) / static_cast<double>(loop.rate())));
            const auto after = Clock::now();
            if (due > after)
                std::this_thread::sleep_for(due - after);
            else if (after - due > std::chrono::milliseconds(200)) {
                paceWall = after;
                paceT = now();
            }
        }
    }
    if (const std::string text = typer.waitingFor(); !text.empty() && !tapeFailed && stopSignal() == 0) {
        std::fprintf(stderr, "vexotrun: the key script was still waiting for \"%s\" at the end of the run\n",
                     text.c_str());
        outputsOk = false;
    } else if (typer.busy() && !tapeFailed && stopSignal() == 0 && !debuggerEnded) {
        // Keys not typed are a script that did not do its work, as a text never seen is.
        std::fprintf(stderr,
                     "vexotrun: the key script was still typing at the end of the run (%zu of %zu steps done)\n",
                     typer.done(), typer.total());
        outputsOk = false;
    }
    typer.stop();
    if (o.debug) {
        parts.debugger().detach();
        if (debugInput && debugInput != stdin) std::fclose(debugInput);
    }
    // The recording ends where emulated time does, not at the last whole block.
    if (HeadlessSoundOutput* out = host.soundOutput()) {
        const auto total = static_cast<uint64_t>(
            std::llround(static_cast<double>(now()) * soundSampleRate / static_cast<double>(loop.rate())));
        out->endRun(soundPendingSamples(m), total);
    }
    writeOutputs();
}

void Driver::writeOutputs() {
    // The machine stands still for the dumps. The last refresh pass copies
    // what is left, then one full repaint brings the frame, the colour tables
    // and the dirty marks up to date, so the pictures and the snapshot hold
    // the same bytes however far behind the display was when the run ended.
    loop.presentFrame();
    drainUi();
    handlePaint(m);
    const std::string text = textScreenDump(parts.session());
    if (!o.textPath.empty()) outputsOk &= writeText(o.textPath, text);
    for (const std::string& expected : o.expectTexts) {
        if (dumpShows(text, expected)) continue;
        std::fprintf(stderr, "vexotrun: expected text not on the screen: \"%s\"\n", expected.c_str());
        outputsOk = false;
    }
    if (!o.screenshotPath.empty()) outputsOk &= writeScreenshot(o.screenshotPath);
    if (o.framesHash) {
        const std::vector<uint8_t> pixels = host.framePixels();
        const std::array<uint32_t, 256> colours = host.frameColours();
        // A full disk or a closed pipe behind standard output fails the output.
        if (std::printf("frames-hash %016llx\n", static_cast<unsigned long long>(frameHash(pixels, colours.data()))) <
                0 ||
            std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "vexotrun: cannot write the frames hash to standard output: %s\n",
                         std::strerror(errno));
            outputsOk = false;
        }
    }
    if (!o.snapshotPath.empty()) {
        const uint32_t held = m.processorHeld.exchange(1);  // saved as a save from the menu would be
        const std::vector<uint8_t> file = buildSnapshot(m);
        m.processorHeld.store(held);
        outputsOk &= writeFileReporting(o.snapshotPath, file);
    }
    for (int d = 0; d < 4; ++d) {
        if (!driveHasImage(m, d) || !driveModified(m, d)) continue;
        if (!o.diskWriteBack) {
            std::fprintf(stderr, "vexotrun: drive %d: changes to %s dropped (--disk-write-back yes keeps them)\n",
                         d + 1, driveImagePath(m, d).c_str());
        } else if (!writeBackDisk(m, d)) {
            std::fprintf(stderr, "vexotrun: drive %d: cannot write back %s\n", d + 1, driveImagePath(m, d).c_str());
            outputsOk = false;
        }
    }
    if (o.tapeOutPath.empty() && tapeHasUnsavedRecording(m)) {
        std::fprintf(stderr, "vexotrun: the recording on the tape was dropped (--tape-out PATH keeps it)\n");
    } else if (!o.tapeOutPath.empty()) {
        const TapeSaveResult saved = saveTapeAs(parts.session(), o.tapeOutPath);
        if (!saved.written) {
            std::fprintf(stderr, "vexotrun: --tape-out: %s\n", saved.message.c_str());
            outputsOk = false;
        } else if (saved.message.find("left out") != std::string::npos) {
            std::fprintf(stderr, "vexotrun: --tape-out: %s\n", saved.message.c_str());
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
    activePlatform = &host;
    installStopSignals();  // main() did so already; a runner started elsewhere (tests) does it here
    // No output of the run replaces a file it reads (the debugger's trace, label files...).
    forgetInputFiles();
    for (const auto& [role, path] : options.inputFiles) noteInputFile(path, role);
    wallDeadline.store(options.runForSeconds < 0
                           ? std::numeric_limits<Clock::rep>::max()
                           : (Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(options.wallLimitSeconds)))
                                 .time_since_epoch()
                                 .count());
    setOutputWaitHook(outputWaitOver);
    HostSession parts(host);  // this run's machine, with its session, debugger and loop
    Session& session = parts.session();
    host.setUiQueue(session.uiQueue);
    if (options.sessionOpened) options.sessionOpened(parts);
    // The loop runs on this thread, between the UI queue's messages: nothing to stop.
    session.stopLoop = [] {};

    StartOptions start;
    const std::string basicProblem = interpreterProblem(options.basicPath);
    if (basicProblem.empty()) start.basicInterpreter = options.basicPath;
    start.startFile = options.startFile;
    start.modeMz80b = options.mode80b;
    // What the start file's loading says when it fails (a snapshot's load shares the loader's caption).
    host.countMessagesCaptioned({loaderCaption, diskCaption});
    startApplication(session, start);

    Driver driver(options, host, parts);
    driver.basicProblem = basicProblem;
    driver.run();
    // The close, as the window's close box asks for it: the shutdown sequence ends the UI queue.
    session.uiQueue.post({UiMessageKind::close, 0, {}});
    int loopCode = exitOk;
    for (int round = 0; round < 100; ++round) {
        if (const std::optional<int> code = session.uiQueue.drain()) {
            loopCode = *code;
            break;
        }
    }
    finishApplication(session);
    if (!host.soundRecordingHealthy()) driver.outputFailed();
    activePlatform = nullptr;
    const int code = driver.exitCode();
    return code != exitOk ? code : loopCode;
}

}  // namespace vexo
