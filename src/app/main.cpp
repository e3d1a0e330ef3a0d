// Entry point: the command line, then the desktop window or the headless runner.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/tape_tools.h"
#include "base/file_io.h"
#include "hosts/headless/headless_runner.h"
#include "hosts/posix/stop_signals.h"
#include "session/dialog_models.h"
#ifdef VEXO_HAVE_QT
#include "hosts/qt/desktop_runner.h"
#endif

// The order matters: stop signals first, then parsing, then the actions that end at once. Only a
// machine run gets as far as resolving its paths, which must happen before a runner starts. The
// return value is the exit code.
int main(int argc, char** argv) {
    // First of all: a stop signal during start-up must not end the program
    // before its outputs are written.
    vexo::installStopSignals();
    using vexo::CommandLine;
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cl = vexo::parseCommandLine(args);
    if (cl.action == CommandLine::Action::decodeTape || cl.action == CommandLine::Action::encodeTape) {
        vexo::restoreStopSignals();  // the tools write through temporary files: they may simply end
    }
    // A signal may have come while files were read during parsing. It then ends the program with
    // its own code, whatever the action.
    if (vexo::stopSignal() != 0) return vexo::exitCodeForSignal(vexo::stopSignal());
    switch (cl.action) {
        case CommandLine::Action::help:
            std::fputs(vexo::usageText(), stdout);
            return 0;
        case CommandLine::Action::version:
            std::printf("Vexo-Trun %s\n", vexo::AboutDialogModel::versionText);
            return 0;
        case CommandLine::Action::error:
            std::fprintf(stderr, "vexotrun: %s (see --help)\n", cl.error.c_str());
            return vexo::exitBadCommandLine;
        case CommandLine::Action::decodeTape:
            // parseCommandLine emptied the list of inputs after its clash check, so the tool's
            // input is noted again for the time it runs.
            vexo::noteInputFile(cl.tapeInput, "input");
            return vexo::decodeTapeTool(cl.tapeInput, cl.tapeOutput, cl.force, stdout, stderr);
        case CommandLine::Action::encodeTape:
            vexo::noteInputFile(cl.tapeInput, "input");
            return vexo::encodeTapeTool(cl.tapeInput, cl.tapeOutput, stderr);
        case CommandLine::Action::run:
            break;
    }
    // Paths are named relative to the folder the user started from; start-up
    // then makes the program's folder the current one.
    for (std::string* path :
         {&cl.options.startFile, &cl.options.screenshotPath, &cl.options.textPath, &cl.options.snapshotPath,
          &cl.options.wavPath, &cl.options.tapePath, &cl.options.basicPath, &cl.options.tapeOutPath}) {
        // Empty means that the option was not given, and it must stay empty.
        if (path->empty()) continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
        // If the folder cannot be found, the path stays as typed. Started in /work,
        // "./out/../a.png" becomes "/work/a.png"; this works on the text alone and does not follow
        // links.
        if (!ec) *path = absolute.lexically_normal().string();
    }
    // These are copies of the paths, so resolving the options above does not change them.
    for (auto& input : cl.options.inputFiles) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(input.second, ec);
        if (!ec) input.second = absolute.lexically_normal().string();
    }
    for (auto& disk : cl.options.disks) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(disk.second, ec);
        if (!ec) disk.second = absolute.lexically_normal().string();
    }
    for (vexo::KeyStep& step : cl.options.keys) {
        // Only tape and disk steps carry a path in their text; the text of other steps must not be
        // altered.
        if (step.kind != vexo::KeyStep::Kind::tape && step.kind != vexo::KeyStep::Kind::disk) continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(step.text, ec);
        if (!ec) step.text = absolute.lexically_normal().string();
    }
    for (vexo::ScreenshotAt& shot : cl.options.screenshotsAt) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(shot.path, ec);
        if (!ec) shot.path = absolute.lexically_normal().string();
    }
    const char* debugEnv = std::getenv("VEXOTRUN_DEBUG_LOG");
    // The variable can only switch the log on: unset, empty or "0" leaves --debug-log as it was
    // given.
    if (debugEnv && *debugEnv && std::string(debugEnv) != "0") cl.options.debugLog = true;
    if (!cl.headless) {
#ifdef VEXO_HAVE_QT
        // Without a display (a terminal session, CI) the window cannot open;
        // run the machine without one instead of failing.
        const auto present = [](const char* name) {
            const char* v = std::getenv(name);
            // A variable that is set but empty counts as missing.
            return v != nullptr && *v != 0;
        };
        // Any one of the three is enough. QT_QPA_PLATFORM counts because it can choose a Qt
        // platform that needs no display server.
        if (!present("DISPLAY") && !present("WAYLAND_DISPLAY") && !present("QT_QPA_PLATFORM")) {
            std::fprintf(stderr, "vexotrun: no display found; running without a window\n");
            return vexo::runHeadless(cl.options);
        }
        // Only these settings are passed on, as parseCommandLine refuses the headless options when
        // --headless is absent.
        vexo::DesktopOptions desktop;
        desktop.start.startFile = cl.options.startFile;
        desktop.start.colourDisplay = cl.options.colour;
        desktop.start.modeMz80b = cl.options.mode80b;
        desktop.debugLog = cl.options.debugLog;
        return vexo::runDesktop(desktop, argc, argv);
#else
        std::fprintf(stderr,
                     "vexotrun: this build has no desktop window (Qt 6 was not found); running without a window\n");
#endif
    }
    // Reached with --headless, and also without it when the program was built without Qt.
    return vexo::runHeadless(cl.options);
}
