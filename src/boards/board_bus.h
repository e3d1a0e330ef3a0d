// The boards' view of the bus: the handlers a board installs on the ports
// and pages of its rack's machine, and the machine's page handlers handed
// out to boards. Board handlers take no context, so the processor's handlers
// here find them in the rack of the machine they are called for.
#pragma once

#include <cstdint>

#include "boards/board_table.h"
#include "vexotrun/board.h"

namespace vexo {

// The rack the board interface serves (null: none; the calls below then do
// nothing): loadBoards makes it its rack, unloading clears it again.
void serveBoardInterface(BoardRack* rack);
// Clears the route when it still leads to rack.
void stopServingBoardInterface(BoardRack& rack);
BoardRack* servedBoardRack();

// Installs a board's handlers on one port; null leaves that direction empty.
void installBoardPort(BoardRack& rack, int port, VexoBoardPortIn in, VexoBoardPortOut out);
// Removes whichever of the board's handlers the port still holds.
void removeBoardPort(BoardRack& rack, int port, VexoBoardPortIn in, VexoBoardPortOut out);

// The board handler that serves reads of port now (null: none does).
VexoBoardPortIn installedBoardPortIn(BoardRack& rack, int port);

// A page's handlers as the board interface gives them out, and a board's
// handlers made into the processor's.
VexoPageRead boardPageRead(BoardRack& rack, int page);
VexoPageWrite boardPageWrite(BoardRack& rack, int page);
void installBoardPage(BoardRack& rack, int page, uint8_t* memory, VexoPageRead read, VexoPageWrite write);

}  // namespace vexo
