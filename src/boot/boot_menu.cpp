// The boot program's thread and its state machine.
#include "boot/boot_menu.h"

#include <cstring>

#include "base/file_io.h"
#include "boot/loader.h"
#include "formats/file_kinds.h"
#include "host/platform.h"
#include "host/ui_commands.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "media/disk_drives.h"

namespace vexo {

namespace {

constexpr uint64_t messagePauseMs = 500;
constexpr uint16_t boardProgramSize = 0x8000;

// "Clear": all of text video memory to 0.
void clearText(MachineContext& m) { std::memset(m.textVram, 0, textVramSize); }

// A text and its terminating 0 byte, from its offset on.
void writeText(MachineContext& m, const char* text, int offset) {
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i <= length && offset + static_cast<int>(i) < textVramSize; ++i) {
        m.textVram[offset + static_cast<int>(i)] = static_cast<uint8_t>(text[i]);
    }
}

void writeText(MachineContext& m, const BootText& text) { writeText(m, text.text, text.offset); }

void showMainMenu(MachineContext& m) {
    clearText(m);
    for (const BootText& text : {textTitle, textPress, textFloppy, textCassette, textVexoFile}) writeText(m, text);
    const std::string name =
        std::string("                                 ") + (m.machineMode.load() == modeMz80b ? "MZ-80B" : "MZ-2000");
    writeText(m, name.c_str(), machineNameOffset);
}

// The F/E/C/"/" choice: the whole of key row 4 must show one key.
unsigned mainMenuChoice(MachineContext& m) {
    switch (keyRow(m, 4)) {
        case 0xBF:
            return bootDiskChosen;  // F
        case 0xDF:
            return bootVexoFileChosen;  // E
        case 0xF7:
            return bootCassetteChosen;  // C
        case 0xFE:
            return bootProbeBoard;  // the key at row 4 bit 0 ("/")
        default:
            return bootMainMenuChoice;
    }
}

// Why a file the loader does not take is not started: it is missing, a
// folder or no regular file, the user may not read it, or its kind is not
// loadable.
std::string startFileProblem(const std::string& path) {
    const std::string problem = fileReadProblem(path);
    return problem.empty() ? "Not a loadable file: " + path : problem;
}

// Digit keys 1-4 on the main keys (row 8) or the keypad (row 2); BREAK alone goes back.
unsigned driveChoice(MachineContext& m) {
    static constexpr uint8_t patterns[4] = {0xFD, 0xFB, 0xF7, 0xEF};
    unsigned next = bootDriveChoice;
    for (int drive = 0; drive < 4; ++drive) {
        for (int row : {8, 2}) {
            if (keyRow(m, row) == patterns[drive]) {
                m.diskDrives->selectedDrive = drive;
                next = bootChooseDiskFile;
            }
        }
    }
    if (keyRow(m, 3) == 0x7F) next = bootDrawMainMenu;
    return next;
}

// The window leaves full screen before a file dialog opens; a window that is
// not full screen ignores the command.
void leaveFullScreen(MachineContext& m) { m.host().sendCommand(commandLeaveFullScreen); }

// States 40/41: the MZ-1R12 board answers on ports F8/F9 while the processor is held.
unsigned probeBoard(MachineContext& m) {
    portOut(m.cpu, 0xF8, 0);
    portOut(m.cpu, 0xF9, 0);
    if (portIn(m.cpu, 0xF9) == 0xFF) return bootDrawMainMenu;
    clearText(m);
    writeText(m, textExtendBoard);
    writeText(m, textMz1r12);
    return bootReadBoard;
}

void readBoard(MachineContext& m) {
    portIn(m.cpu, 0xF8);
    for (int address = 0; address < boardProgramSize; ++address) m.mainRam[address] = portIn(m.cpu, 0xF9);
    writeText(m, textLetsFun);
}

// State 99: load the chosen file. A file the loader does not take, or a
// direct tape image (which only inserts the tape), leads back to the menu
// instead of being retried for ever.
unsigned loadChosen(MachineContext& m) {
    switch (loadFileChecked(m, m.bootPathBuffer)) {
        case LoadResult::notLoadable:
            m.host().messageBox(loaderCaption, startFileProblem(m.bootPathBuffer), MessageIcon::warning);
            return bootDrawMainMenu;
        case LoadResult::refused:
            return bootDrawMainMenu;  // the loader said why; the machine is as it was
        case LoadResult::loaded:
            m.host().postCommand(commandMachineStateChanged);  // the title names the medium now
            break;
    }
    return m.iplMenuActive.load() ? bootDrawMainMenu : bootLoadChosen;
}

// A message stays on the screen for messagePauseMs of emulated time,
// counted from the first pass that shows it; the passes go on meanwhile.
bool messageShown(MachineContext& m) {
    const uint64_t now = m.bootClockMs;
    if (m.bootPauseUntilMs == 0) m.bootPauseUntilMs = now + messagePauseMs;
    if (now < m.bootPauseUntilMs) return false;
    m.bootPauseUntilMs = 0;
    return true;
}

unsigned runState(MachineContext& m, unsigned state) {
    switch (state) {
        case bootDrawMainMenu:
            showMainMenu(m);
            return bootMainMenuChoice;
        case bootMainMenuChoice:
            return mainMenuChoice(m);
        case bootCassetteChosen:
        case bootDiskChosen:
        case bootVexoFileChosen:
            leaveFullScreen(m);
            return state + 1;
        case bootShowSelectCmt:
            clearText(m);
            writeText(m, textSelectCmt);
            return bootChooseTapeFile;
        case bootChooseTapeFile:
            return chooseTapeFile(m, m.bootPathBuffer) ? bootShowLooking : bootDrawMainMenu;
        case bootShowSelectDrive:
            clearText(m);
            writeText(m, textSelectDrive);
            return bootDriveChoice;
        case bootDriveChoice:
            return driveChoice(m);
        case bootChooseDiskFile:
            return chooseDiskFile(m, m.bootPathBuffer) ? bootShowLooking : bootDrawMainMenu;
        case bootShowSelectVexo:
            clearText(m);
            writeText(m, textSelectVexo);
            return bootChooseSnapshotFile;
        case bootChooseSnapshotFile:
            return chooseSnapshotFile(m, m.bootPathBuffer) ? bootShowLooking : bootDrawMainMenu;
        case bootProbeBoard:
            return probeBoard(m);
        case bootReadBoard:
            readBoard(m);
            return bootStartBoardProgram;
        case bootStartBoardProgram:
            startLoadedProgram(m);
            return bootStartBoardProgram;
        case bootShowLooking:
            clearText(m);
            writeText(m, textLooking);
            return bootLookingPause;
        case bootLookingPause:
            return messageShown(m) ? bootShowLetsFun : bootLookingPause;
        case bootShowLetsFun:
            writeText(m, textLetsFun);
            return bootLetsFunPause;
        case bootLetsFunPause:
            return messageShown(m) ? bootLoadChosen : bootLetsFunPause;
        case bootLoadChosen:
            return loadChosen(m);
        default:
            return state;
    }
}

void requestRedraw(MachineContext& m) {
    m.textDirty.store(1);
    m.refreshRequest.store(1);
    m.repaintRequest.store(1);
}

}  // namespace

void setStartFileArgument(MachineContext& m, const std::string& path) {
    std::lock_guard<std::mutex> lock(m.startFileMutex);
    m.startFileArgument = path;
}

bool bootMenuPass(MachineContext& m) {
    if (m.iplMenuActive.load() == 0) return false;
    // A wake-up while the menu runs (IPL SW. cleared video memory under it)
    // starts the menu again from its first state, which draws it anew.
    if (m.bootEvent.isSet()) {
        m.bootEvent.reset();
        m.bootMenuState = bootDrawMainMenu;
        m.bootPauseUntilMs = 0;
    }
    if (m.modeChanged.exchange(0) == 1) {
        m.bootMenuState = bootDrawMainMenu;
        m.bootPauseUntilMs = 0;
    } else if (m.bootMenuState.load() >= bootMenuDone) {
        requestRedraw(m);
        return true;
    }
    m.bootMenuState = runState(m, m.bootMenuState.load());
    requestRedraw(m);
    return true;
}

void resetBootMenu(MachineContext& m) {
    m.bootMenuState = bootDrawMainMenu;
    m.bootPauseUntilMs = 0;
    m.modeChanged = 0;
    m.bootPathBuffer.clear();
    m.bootEvent.reset();
}

void bootStartUp(MachineContext& m, uint64_t hostSpeed) {
    m.maxClockCount.store(hostSpeed);
    holdProcessor(m);

    std::string startFile;
    {
        std::lock_guard<std::mutex> lock(m.startFileMutex);
        startFile.swap(m.startFileArgument);
    }
    // Only a regular file is opened (a named pipe would block here for good);
    // a file the loader refuses shows its message, and the menu follows.
    const FileKind kind = startFile.empty() ? FileKind::notLoadable : detectFileKind(startFile);
    if (kind == FileKind::notLoadable && !startFile.empty()) {
        m.host().messageBox(loaderCaption, startFileProblem(startFile), MessageIcon::warning);
    }
    const bool recording = kind != FileKind::notLoadable && isTapeRecording(startFile);
    // A direct tape image starts nothing by itself, and a refused file has
    // shown its message: the menu follows.
    if (kind == FileKind::notLoadable || (kind == FileKind::directTapeImage && !recording) ||
        loadFileChecked(m, startFile) != LoadResult::loaded) {
        m.host().postCommand(commandIplSw);
    } else {
        m.host().postCommand(commandMachineStateChanged);  // the title names the medium now
    }
}

void bootMenuWoken(MachineContext& m) {
    m.bootPathBuffer.clear();
    m.bootEvent.reset();
    m.bootMenuState = bootDrawMainMenu;
    m.bootPauseUntilMs = 0;
}

}  // namespace vexo
