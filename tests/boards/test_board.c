/* A board library for the loader and service tests, built twice (as
 * TestBoardA and TestBoardB, the second exporting only the three entry
 * points a board needs most). The test opens the library itself too and
 * drives it through the testBoard* functions.
 *
 * Per slot, unless testBoardSetup says otherwise: accepted, ports C0-C1,
 * every service flag. Each claimed port is a latch: IN reads the last value
 * written. Writing the port after the first one runs a command with the
 * first port's latch as its operand:
 *   1 raise an interrupt with the operand as data byte
 *   2 / 3 press / release the key with the operand as PC key number
 *   4 put the board's memory page at page (operand)
 *   5 write the operand as profile value "Value"; 6 read "Value" into the latch
 *   7 ask for a display refresh
 */
#include <stdio.h>
#include <string.h>

#include "vexotrun/board.h"

#ifndef TEST_BOARD_TAG
#define TEST_BOARD_TAG "A"
#endif

#define ALL_FLAGS 0xB0000077u

typedef struct {
    int configured;
    int accept;
    int storeRecord;
    int firstPort;
    int portCount;
    uint32_t flags;
} SlotSetup;

static SlotSetup setups[16];
static BoardInformation records[16];
static int portOwner[256];
static uint8_t latches[256];
static uint8_t page[4096];
static int lastSlot = -1;
static int infoCalls, initCalls, finalizeCalls, dialogCalls;
static int initPortRead = -1;
static void* dialogParent;

VEXOTRUN_BOARD_ENTRY void testBoardReset(void) {
    memset(setups, 0, sizeof setups);
    memset(records, 0, sizeof records);
    memset(latches, 0, sizeof latches);
    for (int p = 0; p < 256; ++p) portOwner[p] = -1;
    for (int i = 0; i < 4096; ++i) page[i] = (uint8_t)(i ^ 0x5A);
    lastSlot = -1;
    infoCalls = initCalls = finalizeCalls = dialogCalls = 0;
    initPortRead = -1;
    dialogParent = NULL;
}

VEXOTRUN_BOARD_ENTRY void testBoardSetup(int slot, int accept, int storeRecord, int firstPort, int portCount,
                                         uint32_t flags) {
    if (slot < 0 || slot > 15) return;
    setups[slot].configured = 1;
    setups[slot].accept = accept;
    setups[slot].storeRecord = storeRecord;
    setups[slot].firstPort = firstPort;
    setups[slot].portCount = portCount;
    setups[slot].flags = flags;
}

/* 0 BoardInfomationService, 1 IntializeBoard, 2 FinalizeBoard, 3 InfomationDialog calls;
 * 4 what IntializeBoard read from its first port through the host. */
VEXOTRUN_BOARD_ENTRY int testBoardCount(int which) {
    switch (which) {
        case 0:
            return infoCalls;
        case 1:
            return initCalls;
        case 2:
            return finalizeCalls;
        case 3:
            return dialogCalls;
        case 4:
            return initPortRead;
        default:
            return -1;
    }
}

VEXOTRUN_BOARD_ENTRY void* testBoardDialogParent(void) { return dialogParent; }
VEXOTRUN_BOARD_ENTRY uint8_t* testBoardPage(void) { return page; }

VEXOTRUN_BOARD_ENTRY void testBoardCommand(int slot, int command, uint8_t operand) {
    MemorySegmentInfo entries[2];
    switch (command) {
        case 1:
            vexotrun_signalInterrupt(slot, operand);
            break;
        case 2:
            vexotrun_sendKeyMessage(slot, operand, 0);
            break;
        case 3:
            vexotrun_sendKeyMessage(slot, operand, 1);
            break;
        case 4:
            memset(entries, 0, sizeof entries);
            entries[0].pageNumber = operand;
            entries[0].memory = page;
            vexotrun_setMemorySegmentInfo(slot, entries);
            break;
        case 5:
            vexotrun_writeProfileDword(slot, "Value", operand);
            break;
        case 6:
            latches[records[slot].firstPort] = (uint8_t)vexotrun_readProfileDword(slot, "Value");
            break;
        case 7:
            vexotrun_setViewChange(slot);
            break;
        default:
            break;
    }
}

static uint8_t latchIn(uint8_t port) { return latches[port]; }

static void latchOut(uint8_t port, uint8_t value) {
    const int slot = portOwner[port];
    if (slot >= 0 && port == (uint8_t)(records[slot].firstPort + 1)) {
        testBoardCommand(slot, value, latches[records[slot].firstPort]);
        return;
    }
    latches[port] = value;
}

VEXOTRUN_BOARD_ENTRY int BoardInfomationService(BoardInformation** information, int slot) {
    ++infoCalls;
    lastSlot = slot;
    SlotSetup setup = {1, 1, 1, 0xC0, 2, ALL_FLAGS};
    if (setups[slot & 15].configured) setup = setups[slot & 15];
    BoardInformation* r = &records[slot & 15];
    memset(r, 0, sizeof *r);
    snprintf(r->sectionName, sizeof r->sectionName, "TestBoard%s-%d", TEST_BOARD_TAG, slot);
    snprintf(r->boardName, sizeof r->boardName, "Test Board %s", TEST_BOARD_TAG);
    snprintf(r->comment, sizeof r->comment, "slot %d", slot);
    snprintf(r->copyright, sizeof r->copyright, "test copyright");
    snprintf(r->url, sizeof r->url, "https://boards.invalid/%s", TEST_BOARD_TAG);
    snprintf(r->mail, sizeof r->mail, "board%s@boards.invalid", TEST_BOARD_TAG);
    r->portIn = latchIn;
    r->portOut = latchOut;
    r->firstPort = (uint8_t)setup.firstPort;
    r->portCount = (uint8_t)setup.portCount;
    r->serviceFlags = setup.flags;
    *information = setup.storeRecord ? r : NULL;
    return setup.accept;
}

VEXOTRUN_BOARD_ENTRY int IntializeBoard(void) {
    ++initCalls;
    const BoardInformation* r = &records[lastSlot & 15];
    for (int k = 0; k < r->portCount; ++k) portOwner[(r->firstPort + k) & 0xFF] = lastSlot;
    initPortRead = (int)vexotrun_inputPort(lastSlot, r->firstPort);
    return 1;
}

VEXOTRUN_BOARD_ENTRY void FinalizeBoard(void) { ++finalizeCalls; }

#ifndef TEST_BOARD_MINIMAL
VEXOTRUN_BOARD_ENTRY void InfomationDialog(void* parentWindow) {
    ++dialogCalls;
    dialogParent = parentWindow;
}
VEXOTRUN_BOARD_ENTRY int ReIntializeBoard(void) { return 11; }
VEXOTRUN_BOARD_ENTRY void ReportCpuClock(intptr_t value) { (void)value; }
VEXOTRUN_BOARD_ENTRY int SoundDataUpload(intptr_t first, intptr_t second) { return (int)(first + second); }
VEXOTRUN_BOARD_ENTRY int StateSaveOutputData(intptr_t* result, intptr_t value) {
    *result = value + 1;
    return 12;
}
VEXOTRUN_BOARD_ENTRY int StateSaveInputData(intptr_t first, intptr_t second) { return (int)(first - second); }
VEXOTRUN_BOARD_ENTRY int OnBreakPoint(intptr_t value) { return (int)value * 2; }
#endif
