/* A library that is not a board: it exports no BoardInfomationService. */
#include "vexotrun/board.h"

static int finalizeCalls;

VEXOTRUN_BOARD_ENTRY void FinalizeBoard(void) { ++finalizeCalls; }
VEXOTRUN_BOARD_ENTRY int notABoardFinalizeCalls(void) { return finalizeCalls; }
