// The extension-board table: up to 16 board libraries named in
// "VexoTrunIoBox.INI", loaded once at start-up, given their I/O ports and
// finalised at shutdown.
//
// Threads: loadBoards and unloadBoards run on the UI thread while no
// processor slice runs; the services (host_services.cpp) read the rack from
// any thread, so the fields they read after loading are atomics or are
// written only before the slot becomes present.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "cpu/processor.h"
#include "vexotrun/board.h"

namespace vexo {

struct MachineContext;

constexpr int boardSlotCount = 16;
constexpr int boardLibraryNameSize = 64;  // 63 characters and the terminating zero
constexpr const char* boardConfigFileName = "VexoTrunIoBox.INI";
constexpr const char* boardListSection = "EXTEND_BOARD";

struct BoardSlot {
    char libraryName[boardLibraryNameSize] = {};  // value of "ExtBoard<n>"
    void* libraryHandle = nullptr;                // loaded library, or null
    std::atomic<uint32_t> present{0};             // 1 once the board accepted the slot
    std::atomic<uint32_t> soundFlag{0};           // 1 when a sound channel was given
    std::atomic<int32_t> soundChannel{0};         // 1-4, or what the board set
    BoardInformation* information = nullptr;      // the board's record, owned by the board

    IntializeBoardProc intializeBoard = nullptr;
    ReIntializeBoardProc reIntializeBoard = nullptr;
    FinalizeBoardProc finalizeBoard = nullptr;
    ReportCpuClockProc reportCpuClock = nullptr;
    InfomationDialogProc infomationDialog = nullptr;
    BoardInfomationServiceProc boardInfomationService = nullptr;
    SoundDataUploadProc soundDataUpload = nullptr;
    StateSaveOutputDataProc stateSaveOutputData = nullptr;
    StateSaveInputDataProc stateSaveInputData = nullptr;
    OnBreakPointProc onBreakPoint = nullptr;

    // The ports as installed, so that unloading can take back exactly those
    // still pointing into the library.
    uint8_t installedFirstPort = 0;
    uint8_t installedPortCount = 0;
    VexoBoardPortIn installedIn = nullptr;
    VexoBoardPortOut installedOut = nullptr;
};

// The handlers a page had when a board was given them, and the board's own
// handlers for the pages it took (board_bus.cpp).
struct BoardPageSlot {
    std::atomic<PageReadHandler> machineRead{nullptr};
    std::atomic<PageWriteHandler> machineWrite{nullptr};
    std::atomic<void*> machineContext{nullptr};
    std::atomic<VexoPageRead> boardRead{nullptr};
    std::atomic<VexoPageWrite> boardWrite{nullptr};
};

// A machine's extension boards: the 16 slots, the board handlers its ports
// and pages were given, and where the configuration was read. The machine
// owns it (MachineContext::boards); its ports' handlers find it there.
//
// Board libraries speak a C interface without a context argument, and a
// library is loaded once per process: the rack that loadBoards filled last
// serves the board services (host_services.cpp) and the page handlers handed
// out to boards, until it is unloaded or destroyed.
struct BoardRack {
    explicit BoardRack(MachineContext& m);
    ~BoardRack();  // finalises and unloads its boards
    BoardRack(const BoardRack&) = delete;
    BoardRack& operator=(const BoardRack&) = delete;

    MachineContext& machine;
    std::array<BoardSlot, boardSlotCount> slots;

    std::array<std::atomic<VexoBoardPortIn>, 256> portIns{};
    std::array<std::atomic<VexoBoardPortOut>, 256> portOuts{};
    std::array<BoardPageSlot, 16> pages;

    std::string configFile;  // set by loadBoards
    // Why the library a slot names was not loaded; empty when nothing went wrong.
    mutable std::mutex problemMutex;
    std::array<std::string, boardSlotCount> loadProblems;
    // Profile writes read, edit and replace the whole file: boards calling
    // from several threads must not interleave them.
    std::mutex profileMutex;
};

// Loads the boards listed in the configuration file in the program folder
// (the machine's host's programFolder()) into the rack, whose machine they
// then serve. Boards already loaded are unloaded first.
// A slot whose library cannot be loaded, or that declines, stays empty; a
// library that cannot be loaded is named in the debug log and in
// boardLoadProblem (the board dialog shows it).
void loadBoards(BoardRack& rack);

// Why the library slot names was not loaded by the last loadBoards ("Board
// library "NAME" (ExtBoardN) was not loaded: REASON"); empty when it was, or
// when the slot names none.
std::string boardLoadProblem(const BoardRack& rack, int slot);

// Finalises and unloads every present board, taking its ports back first.
void unloadBoards(BoardRack& rack);

// Opens slot's settings dialog (InfomationDialog) with parentWindow as parent,
// when the slot is present and its board has VEXOTRUN_FLAG_SETTINGS_DIALOG.
// Anything else, including a slot outside 0-15, does nothing.
void showBoardDialog(BoardRack& rack, int slot, void* parentWindow);

// The slot's board when slot is 0-15 and present, else null.
BoardSlot* presentBoard(BoardRack& rack, int slot);
const BoardSlot* presentBoard(const BoardRack& rack, int slot);

// The library path the loader opens for a configured name: a bare name is
// looked for in programFolder, a relative path is taken from programFolder, an
// absolute path is kept. Empty when the name is empty.
std::string boardLibraryPath(const std::string& name, const std::string& programFolder);

// Puts slot back to empty with the do-nothing entry points (tests).
void clearBoardSlot(BoardSlot& slot);

}  // namespace vexo
