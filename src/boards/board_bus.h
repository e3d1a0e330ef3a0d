// The boards' view of the bus. Board libraries speak a C interface without a
// context argument, so the handlers they install and the ones they are given
// pass through adapters here: one set per process, since a loaded library is
// one per process too.
#pragma once

#include <cstdint>

#include "cpu/processor.h"
#include "vexotrun/board.h"

namespace vexo {

struct MachineContext;

// The machine the loaded boards are plugged into (null: none; the calls
// below then do nothing). loadBoards plugs them in, unloadBoards out.
void plugBoardsInto(MachineContext* m);
MachineContext* boardsMachine();

// Installs a board's handlers on one port; null leaves that direction empty.
void installBoardPort(int port, VexoBoardPortIn in, VexoBoardPortOut out);
// Removes whichever of the board's handlers the port still holds.
void removeBoardPort(int port, VexoBoardPortIn in, VexoBoardPortOut out);

// The board handler that serves reads of port now (null: none does).
VexoBoardPortIn installedBoardPortIn(int port);

// A page's handlers as the board interface gives them out, and a board's
// handlers made into the processor's.
VexoPageRead boardPageRead(int page);
VexoPageWrite boardPageWrite(int page);
void installBoardPage(int page, uint8_t* memory, VexoPageRead read, VexoPageWrite write);

}  // namespace vexo
