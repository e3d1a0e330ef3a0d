// Loading, port installation and unloading of the extension boards.
#include "boards/board_table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/file_io.h"
#include "boards/board_bus.h"
#include "boards/host_services.h"
#include "boards/profile_file.h"
#include "cpu/processor.h"
#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// The entry points of a library that exports none: the board is absent.
int defaultInfomationService(BoardInformation** information, int) {
    if (information != nullptr) *information = nullptr;
    return 0;
}
int defaultIntializeBoard() { return 0; }
int defaultReIntializeBoard() { return 0; }
void defaultFinalizeBoard() {}
void defaultReportCpuClock(intptr_t) {}
void defaultInfomationDialog(void*) {}
int defaultSoundDataUpload(intptr_t, intptr_t) { return 0; }
int defaultStateSaveOutputData(intptr_t* result, intptr_t) {
    if (result != nullptr) *result = 0;
    return 0;
}
int defaultStateSaveInputData(intptr_t, intptr_t) { return 0; }
int defaultOnBreakPoint(intptr_t) { return 0; }

// Stores the library's entry point of that name when it exports one.
template <typename Proc>
void lookUp(Platform& host, void* library, const char* name, Proc& entry) {
    if (void* symbol = host.findSymbol(library, name)) entry = reinterpret_cast<Proc>(symbol);
}

// Why the library a slot names was not loaded, for the debug log and the
// board dialog.
void noteLoadProblem(BoardRack& rack, int s, const std::string& name, const std::string& reason) {
    char key[16];
    std::snprintf(key, sizeof key, "ExtBoard%d", s);
    const std::string text = "Board library \"" + name + "\" (" + key + ") was not loaded: " + reason;
    rack.machine.host().debugLog(text + "\n");
    std::lock_guard<std::mutex> lock(rack.problemMutex);
    rack.loadProblems[s] = text;
}

bool isBareName(const std::string& name) { return name.find('/') == std::string::npos; }

void* openBoardLibrary(Platform& host, const std::string& name, const std::string& folder) {
    if (void* library = host.openLibrary(boardLibraryPath(name, folder))) return library;
    // A bare name missing from the program folder: the system's own search.
    if (isBareName(name)) return host.openLibrary(name);
    return nullptr;
}

void installBoardPorts(BoardRack& rack, BoardSlot& slot) {
    const BoardInformation& info = *slot.information;
    slot.installedFirstPort = info.firstPort;
    slot.installedPortCount = info.portCount;
    slot.installedIn = info.portIn;
    slot.installedOut = info.portOut;
    for (int k = 0; k < info.portCount; ++k)
        installBoardPort(rack, (info.firstPort + k) % 256, info.portIn, info.portOut);
}

// Clears the board's handlers from the ports that still hold them, so that no
// port points into an unloaded library.
void removeBoardPorts(BoardRack& rack, const BoardSlot& slot) {
    for (int k = 0; k < slot.installedPortCount; ++k)
        removeBoardPort(rack, (slot.installedFirstPort + k) % 256, slot.installedIn, slot.installedOut);
}

// Fills slot `s` from the configuration text; true when a library was opened.
bool loadSlot(BoardRack& rack, int s, const std::string& folder, std::string_view configText, int& nextSoundChannel) {
    Platform& host = rack.machine.host();
    BoardSlot& slot = rack.slots[s];
    clearBoardSlot(slot);

    char key[16];
    std::snprintf(key, sizeof key, "ExtBoard%d", s);
    const std::string name = findProfileValue(configText, boardListSection, key).value_or(std::string());
    if (name.empty()) return false;
    // A name that does not fit the table would be opened cut short: a different file.
    if (name.size() >= sizeof slot.libraryName) {
        noteLoadProblem(rack, s, name,
                        "the name is longer than " + std::to_string(sizeof slot.libraryName - 1) + " characters");
        return false;
    }
    std::memcpy(slot.libraryName, name.c_str(), name.size() + 1);

    void* library = openBoardLibrary(host, name, folder);
    if (library == nullptr) {
        const std::string path = boardLibraryPath(name, folder);
        const std::string problem = fileTypeProblem(path);
        noteLoadProblem(rack, s, name, problem.empty() ? path + " is not a board library that can be loaded" : problem);
        return false;
    }
    slot.libraryHandle = library;

    lookUp(host, library, "IntializeBoard", slot.intializeBoard);
    lookUp(host, library, "ReIntializeBoard", slot.reIntializeBoard);
    lookUp(host, library, "FinalizeBoard", slot.finalizeBoard);
    lookUp(host, library, "InfomationDialog", slot.infomationDialog);
    lookUp(host, library, "ReportCpuClock", slot.reportCpuClock);
    lookUp(host, library, "BoardInfomationService", slot.boardInfomationService);
    lookUp(host, library, "SoundDataUpload", slot.soundDataUpload);
    lookUp(host, library, "StateSaveInputData", slot.stateSaveInputData);
    lookUp(host, library, "StateSaveOutputData", slot.stateSaveOutputData);
    lookUp(host, library, "OnBreakPoint", slot.onBreakPoint);

    // A declining library stays loaded (it may have started work of its own)
    // but its slot is never used. An accepted board without a record has
    // nothing the host could read: it is treated as declining.
    if (slot.boardInfomationService(&slot.information, s) == 0) return true;
    if (slot.information == nullptr) return true;
    slot.present.store(1);

    if ((slot.information->serviceFlags & VEXOTRUN_FLAG_SOUND) != 0 && nextSoundChannel < 5) {
        slot.soundFlag.store(1);
        slot.soundChannel.store(nextSoundChannel);
        ++nextSoundChannel;
    }

    slot.intializeBoard();
    if (slot.information->portCount != 0) installBoardPorts(rack, slot);
    return true;
}

}  // namespace

BoardRack::BoardRack(MachineContext& m) : machine(m) {
    for (BoardSlot& slot : slots) clearBoardSlot(slot);
}

BoardRack::~BoardRack() { unloadBoards(*this); }

std::string boardLoadProblem(const BoardRack& rack, int slot) {
    if (slot < 0 || slot >= boardSlotCount) return {};
    std::lock_guard<std::mutex> lock(rack.problemMutex);
    return rack.loadProblems[slot];
}

std::string boardLibraryPath(const std::string& name, const std::string& programFolder) {
    if (name.empty()) return {};
    if (name.front() == '/') return name;
    return programFolder + name;
}

void clearBoardSlot(BoardSlot& slot) {
    std::memset(slot.libraryName, 0, sizeof slot.libraryName);
    slot.libraryHandle = nullptr;
    slot.present.store(0);
    slot.soundFlag.store(0);
    slot.soundChannel.store(0);
    slot.information = nullptr;
    slot.intializeBoard = defaultIntializeBoard;
    slot.reIntializeBoard = defaultReIntializeBoard;
    slot.finalizeBoard = defaultFinalizeBoard;
    slot.reportCpuClock = defaultReportCpuClock;
    slot.infomationDialog = defaultInfomationDialog;
    slot.boardInfomationService = defaultInfomationService;
    slot.soundDataUpload = defaultSoundDataUpload;
    slot.stateSaveOutputData = defaultStateSaveOutputData;
    slot.stateSaveInputData = defaultStateSaveInputData;
    slot.onBreakPoint = defaultOnBreakPoint;
    slot.installedFirstPort = 0;
    slot.installedPortCount = 0;
    slot.installedIn = nullptr;
    slot.installedOut = nullptr;
}

void loadBoards(BoardRack& rack) {
    // Boards link against the services by name: keep them in the executable.
    if (hostServices().empty()) return;
    unloadBoards(rack);
    serveBoardInterface(&rack);
    Platform& host = rack.machine.host();
    const std::string folder = host.programFolder();
    const std::string configFile = folder + boardConfigFileName;
    rack.configFile = configFile;
    {
        std::lock_guard<std::mutex> lock(rack.problemMutex);
        for (std::string& problem : rack.loadProblems) problem.clear();
    }
    std::error_code error;
    if (const auto size = std::filesystem::file_size(configFile, error); !error && size > profileFileLimit) {
        host.messageBox(boardConfigFileName,
                        configFile +
                            " is larger than 1 MB, more than a board configuration holds; no board was "
                            "loaded",
                        MessageIcon::warning);
        return;
    }
    int nextSoundChannel = 1;
    // Read once, and again after each board library ran its code, since it may edit the file.
    std::string configText = readProfileFileText(configFile);
    for (int s = 0; s < boardSlotCount; ++s) {
        if (loadSlot(rack, s, folder, configText, nextSoundChannel)) configText = readProfileFileText(configFile);
    }
}

void unloadBoards(BoardRack& rack) {
    for (BoardSlot& slot : rack.slots) {
        if (slot.present.load() != 1) continue;
        // The board may still use the services while it finalises.
        slot.finalizeBoard();
        removeBoardPorts(rack, slot);
        if (slot.libraryHandle != nullptr) rack.machine.host().closeLibrary(slot.libraryHandle);
        clearBoardSlot(slot);
    }
    stopServingBoardInterface(rack);
}

void showBoardDialog(BoardRack& rack, int slot, void* parentWindow) {
    BoardSlot* board = presentBoard(rack, slot);
    if (board == nullptr) return;
    if ((board->information->serviceFlags & VEXOTRUN_FLAG_SETTINGS_DIALOG) == 0) return;
    board->infomationDialog(parentWindow);
}

const BoardSlot* presentBoard(const BoardRack& rack, int slot) {
    if (slot < 0 || slot >= boardSlotCount) return nullptr;
    const BoardSlot& board = rack.slots[slot];
    if (board.present.load() != 1 || board.information == nullptr) return nullptr;
    return &board;
}

BoardSlot* presentBoard(BoardRack& rack, int slot) {
    return const_cast<BoardSlot*>(presentBoard(static_cast<const BoardRack&>(rack), slot));
}

}  // namespace vexo
