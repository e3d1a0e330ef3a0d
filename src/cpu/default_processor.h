// The one processor of the process, for the code that still reaches it as a
// global (the machine, its devices, the debugger, the snapshot and the hosts).
// Nothing in cpu/ uses it. It goes when the machine object owns its processor.
#pragma once

#include "cpu/processor.h"

namespace vexo {

extern Z80State cpu;

}  // namespace vexo
