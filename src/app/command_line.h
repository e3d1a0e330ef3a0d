// The command line:
//   vexotrun [FILE]                         desktop window; FILE is the start file
//   vexotrun --headless [OPTIONS] [FILE]    no window, no sound device
//   vexotrun --version | --help
#pragma once

#include <string>
#include <vector>

#include "hosts/headless/headless_runner.h"

namespace vexo {

struct CommandLine {
    enum class Action { run, help, version, error } action = Action::run;
    bool headless = false;
    HeadlessOptions options;
    std::string error;  // one line, for Action::error
};

// Parses argv[1..]; FILE stays as given (resolved later against the starting folder).
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The text of --help.
const char* usageText();

}  // namespace vexo
