// The state of the 8255, the Z80 PIO and the 8253 as text lines, for the
// debugger window and the headless `info devices` command.
#pragma once

#include <string>

namespace vexo {

struct MachineContext;

// Lines ending in '\n'; empty when no machine exists.
std::string deviceStateText(MachineContext& m);

}  // namespace vexo
