// The services a board library calls back, exported from the executable by
// name with C linkage (the executable is linked with ENABLE_EXPORTS).
//
// Each service first finds the caller's slot; a slot that is out of range or
// not present, or a board lacking the service's flag bit, gets the refused
// value and nothing happens. Pointers handed in by a board are checked for
// null; the buffers they point to are used only within the sizes the
// interface states.
#include "boards/host_services.h"

#include <cstring>
#include <mutex>
#include <span>
#include <string>

#include "base/file_io.h"
#include "boards/board_bus.h"
#include "boards/board_table.h"
#include "boards/profile_file.h"
#include "cpu/processor.h"
#include "host/platform.h"
#include "machine/keyboard.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// The caller's board: its slot in the served rack, when it is present and,
// when flag is not 0, has that bit; otherwise board is null.
struct Caller {
    BoardRack* rack = nullptr;
    BoardSlot* board = nullptr;
    explicit operator bool() const { return board != nullptr; }
};

// Each step needs the pointer found by the one before it: the served rack, then a present board in
// the slot, then that board's flags. A failure at any step returns an empty Caller, so rack and
// board are either both set or both null and testing the Caller is enough.
Caller callerFor(int slot, uint32_t flag = 0) {
    BoardRack* rack = servedBoardRack();
    if (rack == nullptr) return {};
    BoardSlot* board = presentBoard(*rack, slot);
    if (board == nullptr) return {};
    // A flag of 0 skips the test. With flag 4, serviceFlags 6 passes because the AND is 4, while
    // serviceFlags 3 is refused because it is 0.
    if (flag != 0 && (board->information->serviceFlags & flag) == 0) return {};
    return {rack, board};
}

MachineContext* machineFor(int slot, uint32_t flag = 0) {
    const Caller caller = callerFor(slot, flag);
    return caller ? &caller.rack->machine : nullptr;
}

// The rack's configuration file, under its lock.
struct ProfileAccess {
    // Construction takes the lock and destruction releases it, so a service must keep the object
    // as a named local until its profile call returns. Without that, two boards writing at once
    // could both load the old file, and the later save would drop the earlier change.
    explicit ProfileAccess(BoardRack& r) : rack(r) {}
    // Must stay declared before lock: members are initialised in declaration order, and lock's
    // initialiser reads rack.
    BoardRack& rack;
    std::lock_guard<std::mutex> lock{rack.profileMutex};
    const std::string& file() const { return rack.configFile; }
};

// The board's section name, read no further than its field.
std::string sectionOf(const BoardSlot& board) {
    // A name that fills the whole field has no terminating null, so strnlen stops at the field's
    // size. The returned copy is terminated even then.
    const char* name = board.information->sectionName;
    return std::string(name, strnlen(name, sizeof board.information->sectionName));
}

}  // namespace

}  // namespace vexo

using namespace vexo;

extern "C" {

int vexotrun_getCpuMode(int slot) {
    const MachineContext* m = machineFor(slot);
    return m == nullptr ? 0 : m->machineMode.load();
}

int vexotrun_getCpuClock(int slot) {
    const MachineContext* m = machineFor(slot);
    return m == nullptr ? 0 : m->cpuClockKhz.load();
}

uint64_t vexotrun_getCpuInternalClock(int slot) {
    MachineContext* m = machineFor(slot);
    return m == nullptr ? 0 : getTotalTStates(m->cpu);
}

int vexotrun_getCurrentDirectory(int slot, char* buffer) {
    const MachineContext* m = machineFor(slot);
    if (m == nullptr) return slot;
    if (buffer == nullptr) return -1;
    const std::string folder = m->host().programFolder();
    // The test is >= because the terminating null needs a byte too: if the size were 10, a
    // 9-character path would fit and a 10-character one would not. A path that does not fit
    // becomes an empty string and is not cut short, since a shortened path would name another
    // folder.
    if (folder.size() >= VEXOTRUN_PATH_BUFFER_SIZE) {
        buffer[0] = '\0';
        return -1;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return 0;
}

// Hands out the machine's own memory, not a copy. The flag is tested only at this call; what the
// board later does through the pointer passes through no service.
uint8_t* vexotrun_getMainMemoryPointer(int slot) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_MAIN_MEMORY);
    return m == nullptr ? nullptr : m->mainRam;
}

uint8_t* vexotrun_getTextVramPointer(int slot) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_TEXT_VRAM);
    return m == nullptr ? nullptr : m->textVram;
}

void vexotrun_getGraphicRamPointers(int, intptr_t, intptr_t, intptr_t) {}

// Only raises three flags; nothing is drawn during the call. Repeated calls while the flags are
// still 1 add nothing.
void vexotrun_setViewChange(int slot) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_VIEW_CHANGE);
    if (m == nullptr) return;
    m->repaintRequest.store(1);
    m->refreshRequest.store(1);
    m->textDirty.store(1);
}

int vexotrun_sendKeyMessage(int slot, uint32_t pcKey, uint32_t upDown) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_KEY_MESSAGE);
    if (m == nullptr) return 0;
    // upDown 0 presses the key, 1 releases it; Alt is never held.
    const PcKey key = static_cast<PcKey>(pcKey & 0xFF);
    // Both codes are cut to their low byte, so key 0x141 acts as 0x41 and upDown 0x101 as 1, a
    // release. Other values, such as 2, send no event and return 0.
    switch (upDown & 0xFF) {
        case 0:
            return keyEvent(*m, {key, KeyAction::press, false}) ? 1 : 0;
        case 1:
            return keyEvent(*m, {key, KeyAction::release, false}) ? 1 : 0;
        default:
            return 0;
    }
}

void vexotrun_signalInterrupt(int slot, uint32_t dataByte) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_INTERRUPT);
    if (m == nullptr) return;
    requestInterrupt(m->cpu, static_cast<uint8_t>(dataByte));
}

// The port is cut to 8 bits, so 0x1FE reads port 0xFE. A refused call returns 0, which the board
// cannot tell from a port that reads 0.
uint32_t vexotrun_inputPort(int slot, uint32_t port) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_PORT_ACCESS);
    if (m == nullptr) return 0;
    return portIn(m->cpu, port & 0xFF);
}

void vexotrun_outputPort(int slot, uint32_t port, uint32_t value) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_PORT_ACCESS);
    if (m == nullptr) return;
    portOut(m->cpu, port & 0xFF, static_cast<uint8_t>(value));
}

// The file is read afresh at each call, so edits made between calls are seen. A missing key, an
// empty value, a null key and a refused call all give 0.
uint32_t vexotrun_readProfileDword(int slot, const char* key) {
    const Caller caller = callerFor(slot);
    if (!caller) return 0;
    const std::string section = sectionOf(*caller.board);
    const ProfileAccess profile(*caller.rack);
    return readProfileInt(section.c_str(), key, 0, profile.file());
}

// A null key is not refused, because readProfileString gives it a meaning: it lists the key names
// of the board's section. A missing key yields an empty string.
uint32_t vexotrun_readProgileString(int slot, const char* key, char* buffer, uint32_t size) {
    const Caller caller = callerFor(slot);
    if (!caller || buffer == nullptr || size == 0) return 0;
    const std::string section = sectionOf(*caller.board);
    const ProfileAccess profile(*caller.rack);
    return readProfileString(section.c_str(), key, "", buffer, size, profile.file());
}

// A null key is refused here because writeProfileString would take it as an order to delete the
// board's whole section.
int vexotrun_writeProfileDword(int slot, const char* key, int32_t value) {
    const Caller caller = callerFor(slot);
    if (!caller || key == nullptr) return 0;
    const std::string section = sectionOf(*caller.board);
    const ProfileAccess profile(*caller.rack);
    return writeProfileInt(section.c_str(), key, value, profile.file()) != 0 ? 1 : 0;
}

// A null text deletes the key, while an empty text keeps the key with an empty value. Text
// containing a line break is turned down and returns 0.
int vexotrun_writeProgileString(int slot, const char* key, const char* text) {
    const Caller caller = callerFor(slot);
    if (!caller || key == nullptr) return 0;
    const std::string section = sectionOf(*caller.board);
    const ProfileAccess profile(*caller.rack);
    return writeProfileString(section.c_str(), key, text, profile.file()) != 0 ? 1 : 0;
}

// Null data is accepted only with size 0, which asks for an empty file. A failed write returns 0
// after the user has been told; refused arguments return 0 without a message.
int vexotrun_replaceFile(int slot, const char* path, const uint8_t* data, uint32_t size) {
    const Caller caller = callerFor(slot);
    const BoardSlot* board = caller.board;
    if (!caller || path == nullptr || (data == nullptr && size != 0)) return 0;
    const std::span<const uint8_t> bytes(data, data == nullptr ? 0 : size);
    const FileWriteResult result = replaceFileBytes(path, bytes);
    if (result == FileWriteResult::ok) return 1;
    // The board has no way to tell the user: the host does, naming file and reason.
    const std::string boardName(board->information->boardName,
                                strnlen(board->information->boardName, sizeof board->information->boardName));
    const std::string reason = lastWriteProblem(path, result);
    const std::string text = "The file \"" + std::string(path) + "\" could not be saved: " + reason + ".";
    Platform& host = caller.rack->machine.host();
    host.debugLog(boardName + ": " + text + "\n");
    host.messageBox(boardName, text, MessageIcon::warning);
    return 0;
}

int vexotrun_getMemorySegmentInfo(int slot, MemorySegmentInfo* entries) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_MEMORY_SEGMENT);
    if (m == nullptr || entries == nullptr) return 0;
    // The caller's array must hold 16 entries, one per page in rising order. The memory pointer
    // comes from the CPU's page table, the two handlers from the board bus.
    for (uint32_t page = 0; page < 16; ++page) {
        entries[page].pageNumber = page;
        entries[page].memory = m->cpu.pages[page].memory;
        entries[page].readHandler = boardPageRead(*m->boards, static_cast<int>(page));
        entries[page].writeHandler = boardPageWrite(*m->boards, static_cast<int>(page));
    }
    return 1;
}

int vexotrun_setMemorySegmentInfo(int slot, const MemorySegmentInfo* entries) {
    MachineContext* m = machineFor(slot, VEXOTRUN_FLAG_MEMORY_SEGMENT);
    if (m == nullptr || entries == nullptr) return 0;
    for (int i = 0; i < 16; ++i) {
        // Only the low four bits count, and a result of 0 ends the list: page numbers 4, 5, 0
        // install two pages and ignore the rest, and 16 ends it as well, since 16 & 15 is 0. An
        // array shorter than 16 entries must therefore finish with such an entry. Page 0 cannot be
        // replaced through this call.
        const int page = static_cast<int>(entries[i].pageNumber & 15);
        if (page == 0) break;
        installBoardPage(*m->boards, page, entries[i].memory, entries[i].readHandler, entries[i].writeHandler);
    }
    return 1;
}

int vexotrun_ext_Sound_Create(int slot, int32_t channel) {
    BoardSlot* board = callerFor(slot, VEXOTRUN_FLAG_SOUND).board;
    if (board == nullptr) return 0;
    // The request is only recorded in the board's slot; a later call overwrites the channel.
    board->soundFlag.store(1);
    board->soundChannel.store(channel);
    return 0;
}

// From here to the end of the block the services ignore their arguments, check no slot and return
// 0. Their rows in the table let a lookup by name find them.
int vexotrun_ext_Sound_Play(int, intptr_t) { return 0; }
int vexotrun_ext_Sound_Stop(int, intptr_t) { return 0; }
int vexotrun_dbg_getCpuInfomation(int, intptr_t) { return 0; }
int vexotrun_dbg_playControl(int, intptr_t) { return 0; }
int vexotrun_dbg_setInternalBreak(int, intptr_t) { return 0; }
int vexotrun_dbg_setIoReadBreak(int, intptr_t) { return 0; }
int vexotrun_dbg_setIoWriteBreak(int, intptr_t) { return 0; }
int vexotrun_dbg_setMemoryReadBreak(int, intptr_t) { return 0; }
int vexotrun_dbg_setMemoryWriteBreak(int, intptr_t) { return 0; }
int vexotrun_dbg_setPcBreadPoint(int, intptr_t) { return 0; }
int vexotrun_dbg_clearBreakPoint(int, intptr_t, intptr_t) { return 0; }
int vexotrun_dbg_emunBreadPoints(int, intptr_t, intptr_t) { return 0; }

}  // extern "C"

namespace vexo {

// Every service by name. Referencing this table from the loader keeps the
// services in any executable that can load boards.
const std::array<HostService, hostServiceCount>& hostServices() {
    // Built once, on the first call, and shared by later callers. One row more than
    // hostServiceCount fails to compile, but one too few leaves a last entry with a null name and
    // address, so a new service needs its function, its row and the count changed together.
    static const std::array<HostService, hostServiceCount> table = {{
        {"vexotrun_getCpuMode", reinterpret_cast<void*>(&vexotrun_getCpuMode)},
        {"vexotrun_getCpuClock", reinterpret_cast<void*>(&vexotrun_getCpuClock)},
        {"vexotrun_getCpuInternalClock", reinterpret_cast<void*>(&vexotrun_getCpuInternalClock)},
        {"vexotrun_getCurrentDirectory", reinterpret_cast<void*>(&vexotrun_getCurrentDirectory)},
        {"vexotrun_getMainMemoryPointer", reinterpret_cast<void*>(&vexotrun_getMainMemoryPointer)},
        {"vexotrun_getTextVramPointer", reinterpret_cast<void*>(&vexotrun_getTextVramPointer)},
        {"vexotrun_getGraphicRamPointers", reinterpret_cast<void*>(&vexotrun_getGraphicRamPointers)},
        {"vexotrun_setViewChange", reinterpret_cast<void*>(&vexotrun_setViewChange)},
        {"vexotrun_sendKeyMessage", reinterpret_cast<void*>(&vexotrun_sendKeyMessage)},
        {"vexotrun_signalInterrupt", reinterpret_cast<void*>(&vexotrun_signalInterrupt)},
        {"vexotrun_inputPort", reinterpret_cast<void*>(&vexotrun_inputPort)},
        {"vexotrun_outputPort", reinterpret_cast<void*>(&vexotrun_outputPort)},
        {"vexotrun_readProfileDword", reinterpret_cast<void*>(&vexotrun_readProfileDword)},
        {"vexotrun_readProgileString", reinterpret_cast<void*>(&vexotrun_readProgileString)},
        {"vexotrun_writeProfileDword", reinterpret_cast<void*>(&vexotrun_writeProfileDword)},
        {"vexotrun_writeProgileString", reinterpret_cast<void*>(&vexotrun_writeProgileString)},
        {"vexotrun_replaceFile", reinterpret_cast<void*>(&vexotrun_replaceFile)},
        {"vexotrun_getMemorySegmentInfo", reinterpret_cast<void*>(&vexotrun_getMemorySegmentInfo)},
        {"vexotrun_setMemorySegmentInfo", reinterpret_cast<void*>(&vexotrun_setMemorySegmentInfo)},
        {"vexotrun_ext_Sound_Create", reinterpret_cast<void*>(&vexotrun_ext_Sound_Create)},
        {"vexotrun_ext_Sound_Play", reinterpret_cast<void*>(&vexotrun_ext_Sound_Play)},
        {"vexotrun_ext_Sound_Stop", reinterpret_cast<void*>(&vexotrun_ext_Sound_Stop)},
        {"vexotrun_dbg_getCpuInfomation", reinterpret_cast<void*>(&vexotrun_dbg_getCpuInfomation)},
        {"vexotrun_dbg_playControl", reinterpret_cast<void*>(&vexotrun_dbg_playControl)},
        {"vexotrun_dbg_setInternalBreak", reinterpret_cast<void*>(&vexotrun_dbg_setInternalBreak)},
        {"vexotrun_dbg_setIoReadBreak", reinterpret_cast<void*>(&vexotrun_dbg_setIoReadBreak)},
        {"vexotrun_dbg_setIoWriteBreak", reinterpret_cast<void*>(&vexotrun_dbg_setIoWriteBreak)},
        {"vexotrun_dbg_setMemoryReadBreak", reinterpret_cast<void*>(&vexotrun_dbg_setMemoryReadBreak)},
        {"vexotrun_dbg_setMemoryWriteBreak", reinterpret_cast<void*>(&vexotrun_dbg_setMemoryWriteBreak)},
        {"vexotrun_dbg_setPcBreadPoint", reinterpret_cast<void*>(&vexotrun_dbg_setPcBreadPoint)},
        {"vexotrun_dbg_clearBreakPoint", reinterpret_cast<void*>(&vexotrun_dbg_clearBreakPoint)},
        {"vexotrun_dbg_emunBreadPoints", reinterpret_cast<void*>(&vexotrun_dbg_emunBreadPoints)},
    }};
    return table;
}

}  // namespace vexo
