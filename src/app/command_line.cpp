#include "app/command_line.h"

#include <cstdlib>

namespace vexo {

namespace {

bool parseSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && seconds >= 0 && seconds < 1e9;
}

bool parseMhz(const std::string& text, int& mhz) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != 0 || value < 1 || value > 100) return false;
    mhz = static_cast<int>(value);
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: vexotrun [FILE]                         desktop window; FILE is the start file\n"
           "       vexotrun --headless [OPTIONS] [FILE]    no window, no sound device\n"
           "         --run-for SECONDS     run that long (wall time), then exit 0\n"
           "         --keys TEXT           after start-up, type TEXT on the emulated keyboard\n"
           "                               (letters, digits, space, / . , -, Enter as \\n)\n"
           "         --screenshot PATH     at exit, write the screen (colour table applied) as PNG\n"
           "         --text PATH           at exit, write the 25 rows of text video memory as lines\n"
           "         --colour              colour display instead of the green display\n"
           "         --mode 80b            start in MZ-80B mode\n"
           "         --clock MHZ           processor clock (1-100)\n"
           "         --save-snapshot PATH  at exit, save the machine as a snapshot file (.vexo)\n"
           "         --record-wav PATH     write what the sound generator puts into the output\n"
           "                               buffer as a 48 kHz 8-bit mono WAV file\n"
           "         --debug-log           debugger output on stderr (also VEXOTRUN_DEBUG_LOG=1)\n"
           "       vexotrun --decode-tape RECORDING --out DIR\n"
           "                               write each file of a cassette recording (WAV) as DIR/NN-NAME.mzt\n"
           "       vexotrun --encode-tape FILE.mzt --out FILE.wav\n"
           "                               write a tape file as a standard recording (44.1 kHz, 8-bit mono)\n"
           "       vexotrun --version | --help\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    auto fail = [&](const std::string& message) {
        cl.action = CommandLine::Action::error;
        cl.error = message;
        return cl;
    };
    bool fileSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            cl.action = CommandLine::Action::help;
            return cl;
        } else if (a == "--version") {
            cl.action = CommandLine::Action::version;
            return cl;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--run-for") {
            if (!value(v) || !parseSeconds(v, cl.options.runForSeconds))
                return fail("--run-for needs a number of seconds");
        } else if (a == "--keys") {
            if (!value(cl.options.keys)) return fail("--keys needs a text");
            std::vector<uint8_t> keys;
            char bad = 0;
            if (!keysForText(cl.options.keys, keys, bad))
                return fail(std::string("--keys: cannot type the character '") + bad + "'");
        } else if (a == "--screenshot") {
            if (!value(cl.options.screenshotPath) || cl.options.screenshotPath.empty())
                return fail("--screenshot needs a path");
        } else if (a == "--text") {
            if (!value(cl.options.textPath) || cl.options.textPath.empty()) return fail("--text needs a path");
        } else if (a == "--colour") {
            cl.options.colour = true;
        } else if (a == "--mode") {
            if (!value(v) || v != "80b") return fail("--mode takes only 80b");
            cl.options.mode80b = true;
        } else if (a == "--clock") {
            if (!value(v) || !parseMhz(v, cl.options.clockMhz))
                return fail("--clock needs a whole number of MHz from 1 to 100");
        } else if (a == "--save-snapshot") {
            if (!value(cl.options.snapshotPath) || cl.options.snapshotPath.empty())
                return fail("--save-snapshot needs a path");
        } else if (a == "--record-wav") {
            if (!value(cl.options.wavPath) || cl.options.wavPath.empty()) return fail("--record-wav needs a path");
        } else if (a == "--debug-log") {
            cl.options.debugLog = true;
        } else if (a == "--decode-tape" || a == "--encode-tape") {
            // Tape tools: a separate action, not combined with running the machine.
            if (cl.action != CommandLine::Action::run) return fail("only one of --decode-tape and --encode-tape");
            cl.action = a == "--decode-tape" ? CommandLine::Action::decodeTape : CommandLine::Action::encodeTape;
            if (!value(cl.tapeInput) || cl.tapeInput.empty()) return fail(a + " needs a file");
        } else if (a == "--out") {
            if (!value(cl.tapeOutput) || cl.tapeOutput.empty()) return fail("--out needs a path");
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a);
        } else {
            if (fileSeen) return fail("only one FILE may be given");
            cl.options.startFile = a;
            fileSeen = true;
        }
    }
    if (cl.action == CommandLine::Action::decodeTape || cl.action == CommandLine::Action::encodeTape) {
        if (cl.tapeOutput.empty()) return fail("--decode-tape and --encode-tape need --out");
        if (cl.headless || fileSeen) return fail("--decode-tape and --encode-tape take no other options");
    } else if (!cl.tapeOutput.empty()) {
        return fail("--out goes with --decode-tape or --encode-tape");
    }
    return cl;
}

}  // namespace vexo
