// What the option-card dialog shows, independent of any toolkit: the list of
// present boards and, for one board, its texts, port range and flag bits.
// The front end's dialog fills its controls from these records and calls
// showBoardDialog (board_table.h) for "Custom Setting".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

struct BoardRack;

// One entry of the card list: "%02d/%02d" with slot + 1 and 16 ("01/16").
struct BoardDialogEntry {
    std::string label;
    int slot = 0;
};

struct BoardDialogPage {
    std::string dllName;  // the library name from the configuration file
    std::string boardName;
    std::string comment;
    std::string portAddress;  // boardPortAddressText
    std::string copyright;
    std::string url;
    std::string mail;
    std::array<bool, 32> flags{};       // bit i of serviceFlags
    bool useInterrupt = false;          // bit 0
    bool customSettingEnabled = false;  // bit 31
    std::string loadProblem;            // a library that could not be loaded: why (boardLoadProblem)
};

// The board name shown for a slot whose library could not be loaded.
inline constexpr const char* notLoadedBoardName = "(not loaded)";

// The present boards in slot order, and the slots whose library could not
// be loaded; empty when there are none.
std::vector<BoardDialogEntry> boardDialogEntries(const BoardRack& rack);

// The page of a present board, or of a slot whose library could not be
// loaded (boardName "(not loaded)", the reason as comment, no ports);
// nothing for an empty slot or one out of range.
std::optional<BoardDialogPage> boardDialogPage(const BoardRack& rack, int slot);

// "Not Present." for no ports, "$%02X" for one, "$%02X - $%02X" for more
// (first and last port, the last wrapping past FF).
std::string boardPortAddressText(uint8_t firstPort, uint8_t portCount);

}  // namespace vexo
