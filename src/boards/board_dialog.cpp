// The option-card dialog's data, read from a machine's board rack.
#include "boards/board_dialog.h"

#include <cstdio>
#include <cstring>

#include "boards/board_table.h"

namespace vexo {

namespace {

// A text field of the board's record, read no further than the field.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

std::vector<BoardDialogEntry> boardDialogEntries(const BoardRack& rack) {
    std::vector<BoardDialogEntry> entries;
    for (int s = 0; s < boardSlotCount; ++s) {
        if (presentBoard(rack, s) == nullptr && boardLoadProblem(rack, s).empty()) continue;
        char label[16];
        std::snprintf(label, sizeof label, "%02d/%02d", s + 1, boardSlotCount);
        entries.push_back({label, s});
    }
    return entries;
}

std::optional<BoardDialogPage> boardDialogPage(const BoardRack& rack, int slot) {
    const BoardSlot* board = presentBoard(rack, slot);
    if (board == nullptr) {
        // A library named in the configuration that could not be loaded is
        // listed with the reason, so that it is not missed without a word.
        const std::string problem = boardLoadProblem(rack, slot);
        if (problem.empty()) return std::nullopt;
        BoardDialogPage page;
        page.dllName = fieldText(rack.slots[slot].libraryName);
        page.boardName = notLoadedBoardName;
        page.comment = problem;
        page.portAddress = boardPortAddressText(0, 0);
        page.loadProblem = problem;
        return page;
    }
    const BoardInformation& info = *board->information;
    BoardDialogPage page;
    page.dllName = fieldText(board->libraryName);
    page.boardName = fieldText(info.boardName);
    page.comment = fieldText(info.comment);
    page.portAddress = boardPortAddressText(info.firstPort, info.portCount);
    page.copyright = fieldText(info.copyright);
    page.url = fieldText(info.url);
    page.mail = fieldText(info.mail);
    for (int i = 0; i < 32; ++i) page.flags[i] = ((info.serviceFlags >> i) & 1) != 0;
    page.useInterrupt = page.flags[0];
    page.customSettingEnabled = page.flags[31];
    return page;
}

std::string boardPortAddressText(uint8_t firstPort, uint8_t portCount) {
    char text[32];
    if (portCount == 0) return "Not Present.";
    if (portCount == 1) {
        std::snprintf(text, sizeof text, "$%02X", firstPort);
    } else {
        std::snprintf(text, sizeof text, "$%02X - $%02X", firstPort, (firstPort + portCount - 1) & 0xFF);
    }
    return text;
}

}  // namespace vexo
