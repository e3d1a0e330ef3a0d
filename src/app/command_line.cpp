/*
 * Turns the words of the command line into one CommandLine, in a single pass over the arguments
 * followed by checks that need the whole line. Values go straight into the options as they are
 * met, and any problem ends parsing with an error action and a message. The tape tools leave after
 * their own checks. A machine run goes on to parse the key script, compare its output files with
 * its input files and add the text to type behind the script. Most paths stay as typed, since main
 * resolves them later; the debugger script is resolved here.
 */
#include "app/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/file_io.h"
#include "session/text_to_keys.h"

namespace vexo {

namespace {

// Callers read up to one byte more than these limits, so a file of exactly the limit passes and a
// longer one shows itself.
constexpr std::size_t keyScriptFileLimit = 16 * 1024 * 1024;
constexpr std::size_t typeFileLimit = 1024 * 1024;  // as the window's Type Text File takes

// The whole text must be a number: strtod stops at the first character it cannot use, so "1.5"
// passes and "1.5s" fails on the s. NaN fails the comparisons and infinity the upper bound. Zero
// passes, so an option that needs more tests for it itself. The result is written even on failure
// and counts only when true is returned.
bool parseSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // The test for an empty text is needed: strtod converts nothing there and leaves end on the
    // terminating zero, which would pass as 0 seconds.
    return !text.empty() && end && *end == 0 && seconds >= 0 && seconds < 1e9;
}

// Takes whole numbers only: "4.5" stops at the point and is refused. A number too large for long
// comes back as the largest or smallest long, which the range test rejects. The result is left
// alone on failure.
bool parseMhz(const std::string& text, int& mhz) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != 0 || value < 1 || value > 100) return false;
    mhz = static_cast<int>(value);
    return true;
}

using NamedPaths = std::vector<std::pair<std::string, std::string>>;  // (option or role, path)

// An output that is also an input would be destroyed before (or while) it is
// read: the first such pair, as a message, or empty. One file is recognised
// by its device and inode, whatever name or link leads to it.
std::string outputOverInput(const NamedPaths& outputs, const NamedPaths& inputs) {
    // The noted inputs are kept outside this function, so entries left from before must go first
    // or they could match an output.
    forgetInputFiles();
    for (const auto& [role, input] : inputs) noteInputFile(input, role);
    std::string clash;
    for (const auto& [option, output] : outputs) {
        // Options that were not given arrive with an empty path and are passed over. With one file
        // as both tape and output the message reads "--tape-out a.wav is the tape (--tape)".
        if (const std::string role = inputRoleOf(output); !output.empty() && !role.empty()) {
            clash = option + " " + output + " is the " + role;
            break;
        }
    }
    // Leaves no trace of the check on either result; main notes the tape tools' input again before
    // it starts them.
    forgetInputFiles();
    return clash;
}

// Only the path is lowered, so the wanted extension must be given in lower case with its dot:
// "Take1.WAV" matches ".wav".
bool hasExtension(const std::string& path, const char* wanted) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char is required: bytes of non-ASCII names can be negative as char, and
    // tolower is undefined for those.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == wanted;
}

}  // namespace

// The limits named in this text, such as 1-100 MHz, 15-500 ms and 1 MB, are enforced separately in
// parseCommandLine, so a change to one needs the same change in the other.
const char* usageText() {
    return "usage: vexotrun [FILE]                         desktop window; FILE is the start file\n"
           "       vexotrun --headless [OPTIONS] [FILE]    no window, no sound device\n"
           "         --run-for SECONDS     run that many emulated seconds, then write the files and exit\n"
           "         --wall-limit SECONDS  give up a --run-for run after that much wall time\n"
           "                               (exit 4; default 600)\n"
           "         --turbo               run the processor as fast as the host allows\n"
           "         --keys SCRIPT         after start-up, type SCRIPT on the emulated keyboard:\n"
           "                               characters as the machine types them (SHIFT for \" ! * ( ) =\n"
           "                               and lower case, KANA switched on and off around kana; UTF-8\n"
           "                               or Shift-JIS), \\n or a line end for Enter, \\\\ \\{ \\} for \\ { },\n"
           "                               {ENTER} {BREAK} {SHIFT} {GRPH} {KANA} {SFTLOCK} {F1}..{F10}\n"
           "                               {UP} {DOWN} {LEFT} {RIGHT} {HOME} {CLR} {DEL} {INS} {SHIFT+F1},\n"
           "                               {GRPH+A} (the key in GRPH mode), {HOLD SPACE 1.5} (held 1.5 s),\n"
           "                               {WAIT 1.5} (emulated seconds), {WAITTEXT Ready},\n"
           "                               {ALT+F2} (information screen) and the window's other Alt\n"
           "                               commands {ALT+F1} {ALT+F3} {ALT+F5} {ALT+F11} {ALT+F12},\n"
           "                               {TAPE PATH} (a tape file or recording into the deck),\n"
           "                               {BLANKTAPE} (a blank tape the machine can save on),\n"
           "                               {DISK N PATH} (a disk image into drive N, no reset), {EJECT N}\n"
           "         --keys-file PATH      the key script from a file\n"
           "         --type-file PATH      after the key script, type a text file (UTF-8 or Shift-JIS, at\n"
           "                               most 1 MB) as the window's FILE > Type Text File... does\n"
           "         --key-hold MS         hold each typed key MS milliseconds (15-500; default 80)\n"
           "         --expect-text TEXT    at exit, TEXT must be on the text screen (else exit 1)\n"
           "         --screenshot PATH     at exit, write the screen (colour table applied) as PNG\n"
           "         --screenshot-at S:PATH  write the screen as PNG at S emulated seconds\n"
           "         --frames-hash         at exit, print a hash of the final frame\n"
           "         --text PATH           at exit, write the 25 text rows as lines of UTF-8, the\n"
           "                               machine's characters as JIS X 0201 (the information page\n"
           "                               while it is up)\n"
           "         --colour              colour display instead of the green display\n"
           "         --mode 80b            start in MZ-80B mode\n"
           "         --clock MHZ           processor clock (1-100)\n"
           "         --save-snapshot PATH  at exit, save the machine as a snapshot file (.vexo)\n"
           "         --record-wav PATH     write what the sound generator puts into the output\n"
           "                               buffer as a 48 kHz 8-bit mono WAV file\n"
           "         --tape PATH           put a tape file or recording in the deck at start, not booted\n"
           "         --tape-writable       the tape of --tape or {TAPE} may be written on\n"
           "         --disk N PATH         put a disk image (.d88, .d20, .2d) into drive N (1-4) at start,\n"
           "                               without a reset, as DISK > DRIVE N does\n"
           "         --tape-out PATH       at exit, write the deck's tape as a recording (.wav) or\n"
           "                               as the tape files on it (.mzt)\n"
           "         --basic PATH          the BASIC interpreter (a tape whose first file boots) that\n"
           "                               starts tapes of BASIC text: it boots, LOAD and RUN are typed\n"
           "         --disk-write-back yes|no  at exit, write modified disk images back (default no)\n"
           "         --debug-log           debugger output on stderr (also VEXOTRUN_DEBUG_LOG=1)\n"
           "         --debug               start stopped and read debugger commands from standard input,\n"
           "                               answers on standard output (see README, Debugging)\n"
           "         --debug-script PATH   the same, the commands from a file\n"
           "       vexotrun --decode-tape RECORDING --out DIR [--force]\n"
           "                               write each file of a cassette recording (WAV) as DIR/NN-NAME.mzt\n"
           "                               (--force overwrites existing files)\n"
           "       vexotrun --encode-tape FILE.mzt --out FILE.wav\n"
           "                               write a tape file as a standard recording (44.1 kHz, 8-bit mono)\n"
           "       exit codes: 0 ok, 1 an output or expectation failed, 2 bad command line,\n"
           "                   3 the start file could not be loaded, 4 wall limit,\n"
           "                   129/130/143 SIGHUP/SIGINT/SIGTERM\n"
           "       vexotrun --version | --help\n";
}

// Words are handled from left to right and the first decisive one wins: "--help --bogus" shows the
// help, "--bogus --help" reports the unknown option. Most options that take one value keep the
// last one given. --expect-text, --screenshot-at and --disk collect theirs, while a second key
// script, --type-file or tape tool is an error.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // Replaces whatever action was chosen so far and returns a copy of the record. Fields already
    // filled stay filled, so the caller must look at the action first.
    auto fail = [&](const std::string& message) {
        cl.action = CommandLine::Action::error;
        cl.error = message;
        return cl;
    };
    bool fileSeen = false;
    bool optionsEnded = false;  // after "--" every word is the start file
    std::string headlessOnly;   // the first option that needs --headless
    // keySource holds the option that supplied the script, which also marks that one was given and
    // starts its error messages. keyPath is set only when the script comes from a file.
    std::string keyScript, keySource, keyPath, typePath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word whatever it looks like, so a script or path may begin with a dash,
        // and moves i on so that the loop does not read it as an option. The reference a still
        // names the option afterwards, which the messages rely on.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // Only the first "--" is swallowed. After it, a name such as "-demo.mzt" can be the start
        // file.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string v;
        // A lone "-" counts as a file name, not as an option. An empty word is caught here too, so
        // that it gets its own message.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (fileSeen) return fail("only one FILE may be given");
            if (a.empty()) return fail("the start file's name is empty");
            cl.options.startFile = a;
            fileSeen = true;
        } else if (a == "--help" || a == "-h") {
            cl.action = CommandLine::Action::help;
            return cl;
        } else if (a == "--version") {
            cl.action = CommandLine::Action::version;
            return cl;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--colour") {
            // Options tested before the headless group do not set headlessOnly, so --colour,
            // --mode and --debug-log also work with the desktop window.
            cl.options.colour = true;
        } else if (a == "--mode") {
            if (!value(v) || v != "80b") return fail("--mode takes only 80b");
            cl.options.mode80b = true;
        } else if (a == "--debug-log") {
            cl.options.debugLog = true;
        } else if (a == "--decode-tape" || a == "--encode-tape") {
            // Tape tools: a separate action, not combined with running the machine.
            if (cl.action != CommandLine::Action::run) return fail("only one of --decode-tape and --encode-tape");
            // Moving the action away from run is what makes the test above refuse a second tape
            // tool.
            cl.action = a == "--decode-tape" ? CommandLine::Action::decodeTape : CommandLine::Action::encodeTape;
            if (!value(cl.tapeInput) || cl.tapeInput.empty()) return fail(a + " needs a file");
        } else if (a == "--out") {
            // Whether --out is allowed is decided after the loop, because it may stand before the
            // tape tool it belongs to.
            if (!value(cl.tapeOutput) || cl.tapeOutput.empty()) return fail("--out needs a path");
        } else if (a == "--force") {
            cl.force = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // ---- the options of headless runs ----
            if (headlessOnly.empty()) headlessOnly = a;
            if (a == "--run-for") {
                if (!value(v) || !parseSeconds(v, cl.options.runForSeconds))
                    return fail("--run-for needs a number of seconds");
            } else if (a == "--wall-limit") {
                // parseSeconds lets 0 through, so the limit needs its own test for a value above
                // 0.
                if (!value(v) || !parseSeconds(v, cl.options.wallLimitSeconds) || cl.options.wallLimitSeconds <= 0)
                    return fail("--wall-limit needs a number of seconds above 0");
            } else if (a == "--turbo") {
                cl.options.turbo = true;
            } else if (a == "--debug" || a == "--debug-script") {
                // The program later works in its own folder: names are taken from here.
                std::error_code error;
                // With the error code the call does not throw; if the folder cannot be found out,
                // debugFolder is left empty.
                cl.options.debugFolder = std::filesystem::current_path(error).string();
                // --debug-script turns the debugger on by itself; --debug need not be given as
                // well.
                cl.options.debug = true;
                if (a == "--debug-script") {
                    if (!value(v) || v.empty()) return fail("--debug-script needs a path");
                    if (const std::string problem = fileReadProblem(v); !problem.empty())
                        return fail("--debug-script: " + problem);
                    // Made absolute here because main's list of paths to resolve does not include
                    // it.
                    cl.options.debugScriptPath = std::filesystem::absolute(v, error).string();
                }
            } else if (a == "--keys" || a == "--keys-file") {
                // keySource is set as soon as either option is met, so this also refuses the same
                // option given twice.
                if (!keySource.empty()) return fail("only one of --keys and --keys-file may be given, once");
                keySource = a;
                if (!value(v)) return fail(a + (a == "--keys" ? " needs a script" : " needs a path"));
                if (a == "--keys") {
                    keyScript = v;
                } else {
                    keyPath = v;
                    // Only a regular file: a pipe would wait for a writer for good.
                    if (const std::string problem = fileReadProblem(v); !problem.empty())
                        return fail("--keys-file: " + problem);
                    // Asks for 16777217 bytes at most: a result longer than 16777216 proves the
                    // file too large without reading the rest.
                    const auto bytes = readFileBytes(v, keyScriptFileLimit + 1);
                    if (!bytes) return fail("--keys-file: cannot read " + v);
                    if (bytes->size() > keyScriptFileLimit)
                        return fail("--keys-file: " + v + " is larger than 16 MB, more than a key script holds");
                    keyScript.assign(bytes->begin(), bytes->end());  // an empty file is an empty script
                }
            } else if (a == "--type-file") {
                if (!typePath.empty()) return fail("--type-file may be given once");
                if (!value(typePath) || typePath.empty()) return fail("--type-file needs a path");
                // Only checked here. The file is read after the loop, once the key script's steps
                // are in place.
                if (const std::string problem = fileReadProblem(typePath); !problem.empty())
                    return fail("--type-file: " + problem);
            } else if (a == "--expect-text") {
                if (!value(v) || v.empty()) return fail("--expect-text needs a text");
                cl.options.expectTexts.push_back(v);
            } else if (a == "--screenshot") {
                if (!value(cl.options.screenshotPath) || cl.options.screenshotPath.empty())
                    return fail("--screenshot needs a path");
            } else if (a == "--screenshot-at") {
                // The first colon divides the value, so the path may hold others:
                // "2.5:out/a:b.png" gives 2.5 seconds and "out/a:b.png". A missing value counts as
                // a missing colon.
                const size_t colon = value(v) ? v.find(':') : std::string::npos;
                ScreenshotAt shot;
                // ":a.png" fails because its seconds are empty, and "2.5:" because no path follows
                // the colon.
                if (colon == std::string::npos || !parseSeconds(v.substr(0, colon), shot.seconds) ||
                    colon + 1 >= v.size())
                    return fail("--screenshot-at needs SECONDS:PATH");
                shot.path = v.substr(colon + 1);
                cl.options.screenshotsAt.push_back(shot);
            } else if (a == "--frames-hash") {
                cl.options.framesHash = true;
            } else if (a == "--text") {
                if (!value(cl.options.textPath) || cl.options.textPath.empty()) return fail("--text needs a path");
            } else if (a == "--clock") {
                if (!value(v) || !parseMhz(v, cl.options.clockMhz))
                    return fail("--clock needs a whole number of MHz from 1 to 100");
            } else if (a == "--save-snapshot") {
                if (!value(cl.options.snapshotPath) || cl.options.snapshotPath.empty())
                    return fail("--save-snapshot needs a path");
            } else if (a == "--record-wav") {
                if (!value(cl.options.wavPath) || cl.options.wavPath.empty()) return fail("--record-wav needs a path");
            } else if (a == "--tape") {
                if (!value(cl.options.tapePath) || cl.options.tapePath.empty()) return fail("--tape needs a path");
            } else if (a == "--tape-out") {
                if (!value(cl.options.tapeOutPath) || cl.options.tapeOutPath.empty())
                    return fail("--tape-out needs a path");
                // The ending chooses between a recording and tape files, so an unknown one is
                // refused now and not at the end of a long run.
                if (!hasExtension(cl.options.tapeOutPath, ".wav") && !hasExtension(cl.options.tapeOutPath, ".mzt"))
                    return fail("--tape-out " + cl.options.tapeOutPath + ": the name must end in .wav or .mzt");
            } else if (a == "--disk") {
                std::string path;
                // The order of the tests matters: the drive word is taken before the path, and its
                // length is checked before its character is used.
                if (!value(v) || v.size() != 1 || v[0] < '1' || v[0] > '4' || !value(path) || path.empty())
                    return fail("--disk needs a drive number 1-4 and the path of a disk image");
                // Drives are counted from 0 inside the program: "3" is stored as 2.
                cl.options.disks.push_back({v[0] - '1', path});
            } else if (a == "--key-hold") {
                double ms = 0;
                // parseSeconds serves here only as a number reader; the value is in milliseconds.
                if (!value(v) || !parseSeconds(v, ms) || ms < 15 || ms > 500)
                    return fail("--key-hold needs a number of milliseconds from 15 to 500");
                // Stored in seconds: 80 becomes 0.08.
                cl.options.keyHold = ms / 1000;
            } else if (a == "--tape-writable") {
                cl.options.tapeWritable = true;
            } else if (a == "--basic") {
                if (!value(cl.options.basicPath) || cl.options.basicPath.empty()) return fail("--basic needs a path");
            } else if (a == "--disk-write-back") {
                if (!value(v) || (v != "yes" && v != "no")) return fail("--disk-write-back takes yes or no");
                cl.options.diskWriteBack = v == "yes";
            } else {
                // Returns at once, so a misspelt option is reported as unknown and not as one that
                // needs --headless.
                return fail("unknown option " + a);
            }
        }
    }
    // The tape tools finish in this block, so everything below it can take the action to be run.
    if (cl.action == CommandLine::Action::decodeTape || cl.action == CommandLine::Action::encodeTape) {
        if (cl.tapeOutput.empty()) return fail("--decode-tape and --encode-tape need --out");
        if (cl.headless || fileSeen || !headlessOnly.empty())
            return fail("--decode-tape and --encode-tape take no other options");
        if (const std::string clash = outputOverInput({{"--out", cl.tapeOutput}}, {{"input", cl.tapeInput}});
            !clash.empty())
            return fail(clash);
        return cl;
    }
    if (!cl.tapeOutput.empty()) return fail("--out goes with --decode-tape or --encode-tape");
    if (cl.force) return fail("--force goes with --decode-tape");
    // Checked after the loop so that --headless may come last: "--turbo --headless" passes, while
    // "--turbo" alone is named in the message.
    if (!headlessOnly.empty() && !cl.headless) return fail(headlessOnly + " needs --headless");
    // No option can store a negative run time, so a value below 0 means that --run-for was not
    // given and there is no end to compare with. A picture at exactly the end is allowed.
    for (const ScreenshotAt& shot : cl.options.screenshotsAt)
        if (cl.options.runForSeconds >= 0 && shot.seconds > cl.options.runForSeconds)
            return fail("--screenshot-at " + shot.path + ": its time is after the end of the run");
    // Tests the option and not the script's text, so an empty script is parsed like any other.
    if (!keySource.empty()) {
        const KeyScript script = parseKeyScript(keyScript);
        if (script.error)
            return fail(keySource + ": " + script.error->describe(keyScript.find('\n') != std::string::npos));
        cl.options.keys = script.steps;
    }
    // Disk images that are written back are not listed: they are inputs as well, and each would
    // clash with itself.
    NamedPaths outputs = {{"--text", cl.options.textPath},
                          {"--screenshot", cl.options.screenshotPath},
                          {"--save-snapshot", cl.options.snapshotPath},
                          {"--record-wav", cl.options.wavPath},
                          {"--tape-out", cl.options.tapeOutPath}};
    for (const ScreenshotAt& shot : cl.options.screenshotsAt) outputs.push_back({"--screenshot-at", shot.path});
    // A reference, so filling this list fills the one in the options, which main later makes
    // absolute.
    NamedPaths& inputs = cl.options.inputFiles;
    // The first part of each pair is the wording that ends the clash message.
    inputs = {{"start file", cl.options.startFile},
              {"key script", keySource == "--keys-file" ? keyPath : ""},
              {"text to type", typePath},
              {"tape (--tape)", cl.options.tapePath},
              {"BASIC interpreter (--basic)", cl.options.basicPath},
              {"debugger script", cl.options.debugScriptPath}};
    for (const auto& [drive, path] : cl.options.disks) inputs.push_back({"disk image", path});
    // The key script can name files that are opened in the middle of a run. They count as inputs
    // too, so an output must not replace them.
    for (const KeyStep& step : cl.options.keys) {
        if (step.kind == KeyStep::Kind::tape) inputs.push_back({"tape of {TAPE}", step.text});
        if (step.kind == KeyStep::Kind::disk) inputs.push_back({"disk image of {DISK}", step.text});
    }
    // Drops the options that were not given, so the list names only files in use.
    std::erase_if(inputs, [](const auto& input) { return input.second.empty(); });
    if (const std::string clash = outputOverInput(outputs, inputs); !clash.empty()) return fail(clash);
    // Comes after the key script is stored and checked, because the typed text must follow the
    // script's steps.
    if (!typePath.empty()) {
        const auto bytes = readFileBytes(typePath, typeFileLimit + 1);
        if (!bytes) return fail("--type-file: cannot read " + typePath);
        if (bytes->size() > typeFileLimit) return fail("--type-file: " + typePath + " is larger than 1 MB");
        const TextKeys text = keysForText(std::string(bytes->begin(), bytes->end()));
        // An empty file, or one made up only of characters without a key, is an error; losing just
        // some characters is a warning below, and the run goes on.
        if (text.steps.empty()) return fail("--type-file: nothing in " + typePath + " can be typed on the machine");
        if (text.skipped > 0)
            std::fprintf(stderr, "vexotrun: --type-file: %zu characters of %s have no key and are left out\n",
                         text.skipped, typePath.c_str());
        // Added at the end, so the script can prepare the machine before the text is typed.
        cl.options.keys.insert(cl.options.keys.end(), text.steps.begin(), text.steps.end());
    }
    return cl;
}

}  // namespace vexo
