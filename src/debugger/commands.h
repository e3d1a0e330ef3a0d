// The debugger's text commands, GDB's names where they fit, one per line:
//   break ADDR [if COND]      watch ADDR[:LEN] [r|w|rw]   port N[-M] [in|out]
//   catch interrupt|halt      delete N   enable N   disable N   info   info devices
//   continue   step [N]   next   finish   until ADDR
//   regs   x ADDR LEN [cpu|ram|text|plane1|plane2|plane3]   set REG=VALUE
//   disassemble [ADDR [N]]   symbols FILE   trace FILE   quit
// Addresses, lengths and values are hexadecimal ($, 0x and h are accepted
// too) or symbol names; counts (step N, disassemble N) are decimal.
// Used by the headless session; the answers are lines of text.
#pragma once

#include <string>
#include <string_view>

namespace vexo {

class DebugEngine;
struct MachineContext;

struct CommandResult {
    std::string output;    // lines, each ending in '\n'
    bool resumes = false;  // the machine runs until the next stop
    bool quit = false;
};

// Runs one command line on engine and its machine m. Bad commands answer "error: ...".
// Relative file names (symbols, trace) are taken in folder when one is given.
CommandResult runDebugCommand(DebugEngine& engine, MachineContext& m, std::string_view line,
                              const std::string& folder = {});

// "stopped: breakpoint 1 at 1234" for the engine's last stop.
std::string stopLine(DebugEngine& engine);

}  // namespace vexo
