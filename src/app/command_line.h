// The command line:
//   vexotrun [FILE]                         desktop window; FILE is the start file
//   vexotrun --headless [OPTIONS] [FILE]    no window, no sound device
//   vexotrun --decode-tape RECORDING --out DIR   recording -> one .mzt per file
//   vexotrun --encode-tape FILE.mzt --out FILE.wav  .mzt -> standard recording
//   vexotrun --version | --help
#pragma once

#include <string>
#include <vector>

#include "hosts/headless/headless_runner.h"

namespace vexo {

struct CommandLine {
    enum class Action { run, help, version, error, decodeTape, encodeTape } action = Action::run;
    bool headless = false;
    HeadlessOptions options;
    std::string error;  // one line, for Action::error
    // Tape tools: the input file and --out (a folder for decodeTape, a file for encodeTape).
    std::string tapeInput;
    std::string tapeOutput;
    bool force = false;  // --decode-tape may overwrite existing files
};

// Parses argv[1..]; FILE stays as given (resolved later against the starting folder).
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The text of --help.
const char* usageText();

}  // namespace vexo
