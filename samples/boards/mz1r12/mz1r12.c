/* MZ-1R12: a 32 KB battery-backed memory card on ports F8-FA.
 *
 *   OUT F8: high address byte (the card decodes 15 address bits)
 *   OUT F9: low address byte
 *   IN  F8: address back to 0 (reads 0)
 *   IN  F9: the byte at the address; the address advances
 *   OUT FA: stores the byte at the address; the address advances
 *   IN  FA: reads 0xFF
 *
 * The contents live in a file named by key "CardFile" of section "MZ-1R12"
 * in VexoTrunIoBox.INI (default "MZ1R12.card"; a relative name is taken from
 * the emulator's folder). The file is read when the board starts, a shorter
 * file filling the card from address 0, and written back at shutdown when the
 * card was written, through the host's safe file replacement, which reports
 * a card that cannot be saved.
 */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "vexotrun/board.h"

#define CARD_SIZE 32768
#define CARD_MASK (CARD_SIZE - 1)
#define PATH_SIZE (VEXOTRUN_PATH_BUFFER_SIZE + 256)

static BoardInformation information = {
    "MZ-1R12",
    "MZ-1R12 32KB Memory Card",
    "Battery-backed 32 KB card memory on ports F8-FA; the boot menu's / key starts its program.",
    "Vexo-Trun sample board, free to copy and change",
    "https://vexotrun.invalid/boards/mz1r12",
    "boards@vexotrun.invalid",
    0,
    0,
    0xF8,
    3,
    {0, 0},
    0,
};

static int boardSlot = -1;
static unsigned char card[CARD_SIZE];
static unsigned int address;
static int cardWritten;
static char cardPath[PATH_SIZE];

static uint8_t cardIn(uint8_t port) {
    switch (port) {
        case 0xF8:
            address = 0;
            return 0;
        case 0xF9: {
            const uint8_t value = card[address];
            address = (address + 1) & CARD_MASK;
            return value;
        }
        default:
            return 0xFF;
    }
}

static void cardOut(uint8_t port, uint8_t value) {
    switch (port) {
        case 0xF8:
            address = ((unsigned int)value << 8 | (address & 0xFF)) & CARD_MASK;
            break;
        case 0xF9:
            address = (address & 0xFF00) | value;
            break;
        case 0xFA:
            card[address] = value;
            address = (address + 1) & CARD_MASK;
            cardWritten = 1;
            break;
        default:
            break;
    }
}

/* The card file's path: the configured name, taken from the emulator's folder
 * unless it is absolute. Empty when it would not fit. */
static void findCardPath(void) {
    char name[256];
    char folder[VEXOTRUN_PATH_BUFFER_SIZE];
    cardPath[0] = '\0';
    if (vexotrun_readProgileString(boardSlot, "CardFile", name, sizeof name) == 0) {
        strcpy(name, "MZ1R12.card");
    }
    if (name[0] == '/') {
        snprintf(cardPath, sizeof cardPath, "%s", name);
        return;
    }
    if (vexotrun_getCurrentDirectory(boardSlot, folder) != 0) folder[0] = '\0';
    if (strlen(folder) + strlen(name) + 1 > sizeof cardPath) return;
    snprintf(cardPath, sizeof cardPath, "%s%s", folder, name);
}

static void readCard(void) {
    FILE* file;
    struct stat status;
    memset(card, 0, sizeof card);
    if (cardPath[0] == '\0') return;
    /* Only a regular file: a named pipe would hold the machine until a writer came. */
    if (stat(cardPath, &status) == 0 && !S_ISREG(status.st_mode)) {
        fprintf(stderr, "MZ-1R12: %s is not a regular file; the card starts empty\n", cardPath);
        return;
    }
    file = fopen(cardPath, "rb");
    if (file == NULL) return;
    if (fread(card, 1, sizeof card, file) == 0) memset(card, 0, sizeof card);
    fclose(file);
}

/* The host replaces the file safely (flushed, renamed, links followed) and
 * tells the user when it cannot be saved. */
static void writeCard(void) {
    if (cardPath[0] == '\0') return;
    vexotrun_replaceFile(boardSlot, cardPath, card, sizeof card);
}

VEXOTRUN_BOARD_ENTRY int BoardInfomationService(BoardInformation** info, int slot) {
    boardSlot = slot;
    information.portIn = cardIn;
    information.portOut = cardOut;
    *info = &information;
    return 1;
}

VEXOTRUN_BOARD_ENTRY int IntializeBoard(void) {
    address = 0;
    cardWritten = 0;
    findCardPath();
    readCard();
    return 1;
}

VEXOTRUN_BOARD_ENTRY void FinalizeBoard(void) {
    if (cardWritten) writeCard();
    cardWritten = 0;
}
