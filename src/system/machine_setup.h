// The machine as one system: the machine record with its devices, the
// renderers, the drives, the deck and the speaker, joined in one place.
#pragma once

#include <memory>

#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

// Joins the renderers to the memory map's video-memory write notices, the
// one connection a lower layer makes to a higher one as it happens. Every
// other connection is a direct call in the port tables and the machine
// commands. Call once before the machine runs; calling again is harmless.
void wireMachine(MachineContext& m);

// Whether wireMachine's connections are in place (and no longer the memory
// map's do-nothing defaults).
bool machineWired(MachineContext& m);

// A machine of the caller's own, shown, heard and logged through host
// (which must outlive it), independent of every other, in its cold
// state and wired: the record, the processor, the MZ-2000 port map and
// latches, the deck's wind state, empty drives, zeroed memories, the frame
// map and the colour table; a reset is requested. Several can run side by
// side, each on one thread at a time. Lack of memory ends the process with
// exit code 1 after a message on stderr.
std::unique_ptr<MachineContext> makeMachine(Platform& host, int clockKhz);

}  // namespace vexo
