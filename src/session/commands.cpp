#include "session/commands.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "host/platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "session/alt_keys.h"
#include "session/dialog_models.h"
#include "session/host_keys.h"
#include "session/menu_state.h"
#include "session/recent_files.h"
#include "session/subsystem_calls.h"
#include "session/ui_queue.h"
#include "system/machine_commands.h"
#include "video/colour_table.h"

namespace vexo {

const std::array<MenuItem, 42> menuItems = {{
    {"FILE", "LOAD", commandLoad, false},
    {"FILE", "終了", commandExit, false},
    {"MZ", "80B/80B2", commandMz80b, false},
    {"MZ", "2000/2200", commandMz2000, false},
    {"CPU", "Clock", commandClock, false},
    {"CPU", "PAUSE", commandPause, false},
    {"CPU", "RESET", commandResetSwitch, false},
    {"CPU", "IPL SW.", commandIplSw, false},
    {"SOUND", "OFF", commandSoundOff, false},
    {"SOUND/ON", "MUSIC Mode", commandMusicMode, false},
    {"SOUND/ON", "PWM Mode", commandPwmMode, false},
    {"SOUND/ON/Echo Sound", "Echo off", commandEchoOff, false},
    {"SOUND/ON/Echo Sound", "Level6", commandEchoOff + 1, false},
    {"SOUND/ON/Echo Sound", "Level5", commandEchoOff + 2, false},
    {"SOUND/ON/Echo Sound", "Level4", commandEchoOff + 3, false},
    {"SOUND/ON/Echo Sound", "Level3", commandEchoOff + 4, false},
    {"SOUND/ON/Echo Sound", "Level2", commandEchoOff + 5, false},
    {"SOUND/ON/Echo Sound", "Level1", commandEchoOff + 6, false},
    {"SOUND", "Delay Play", commandDelayPlay, true},
    {"SOUND", "VOLUME", commandVolume, false},
    {"Tape", "Setting", commandTapeSetting, false},
    {"Tape", "Insert Recording", commandInsertTapeRecording, false},
    {"DISK/DRIVE 1", "Insert/Change", commandInsertDrive1, false},
    {"DISK/DRIVE 1", "WriteBack", commandWriteBackDrive1, false},
    {"DISK/DRIVE 1", "EJECT", commandEjectDrive1, false},
    {"DISK/DRIVE 2", "Insert/Change", commandInsertDrive1 + 1, false},
    {"DISK/DRIVE 2", "WriteBack", commandWriteBackDrive1 + 1, false},
    {"DISK/DRIVE 2", "EJECT", commandEjectDrive1 + 1, false},
    {"DISK/DRIVE 3", "Insert/Change", commandInsertDrive1 + 2, false},
    {"DISK/DRIVE 3", "WriteBack", commandWriteBackDrive1 + 2, false},
    {"DISK/DRIVE 3", "EJECT", commandEjectDrive1 + 2, false},
    {"DISK/DRIVE 4", "Insert/Change", commandInsertDrive1 + 3, false},
    {"DISK/DRIVE 4", "WriteBack", commandWriteBackDrive1 + 3, false},
    {"DISK/DRIVE 4", "EJECT", commandEjectDrive1 + 3, false},
    {"Display", "Green", commandGreenDisplay, false},
    {"Display", "Color", commandColourDisplay, false},
    {"Display", "Phisical View", commandPhysical, false},
    {"KEY", "方向キーは2468", commandKeyCursor2468, false},
    {"KEY", "方向キーは[00]135", commandKeyCursor00135, false},
    {"KEY", "テンキー0は[00]にする", commandKeyTenKey0, false},
    {"OptionBoards", "Infomation", commandOptionCards, false},
    {"HELP", "About", commandAbout, false},
}};

const std::array<FilterPair, 10> loadFilters = {{
    {"memory DATa(*.dat)", "*.dat"},
    {"MZ Tape(*.mzt)", "*.mzt"},
    {"Mz Tape with Wave(*.mtw)", "*.mtw"},
    {"Mz Tape Direct Image(*.mti)", "*.mti"},
    {"State Save Data(*.vexo)", "*.vexo"},
    {"Intel Hex(*.hex)", "*.hex"},
    {"Disk Image(*.d88 *.D20)", "*.d88;*.D20"},
    {"Disk Image 2D(*.2D)", "*.2D"},
    {"Tape Recording(*.wav)", "*.wav"},
    {"All files(*.*)", "*.*"},
}};

const std::array<FilterPair, 3> driveFilters = {{
    {"Disk Image(*.d88 *.D20)", "*.d88;*.D20"},
    {"Disk Image 2D(*.2D)", "*.2D"},
    {"All files(*.*)", "*.*"},
}};

const FilterPair allLoadableFilter = {"All loadable files",
                                      "*.dat;*.mzt;*.mtw;*.mti;*.wav;*.vexo;*.hex;*.d88;*.D20;*.2D"};
const FilterPair allDiskImagesFilter = {"All disk images", "*.d88;*.D20;*.2D"};

std::atomic<int> volumeSetting{16};

namespace {

// The caption Windows gives a message box that names none.
constexpr const char* defaultCaption = "Error";

std::atomic<int> echoLevel{0};

// The dialog's filters behind the one that lists every kind it takes.
template <size_t N>
std::vector<FileFilter> filtersOf(const FilterPair& first, const std::array<FilterPair, N>& pairs) {
    std::vector<FileFilter> f;
    f.emplace_back(first.text, first.pattern);
    for (const FilterPair& p : pairs) f.emplace_back(p.text, p.pattern);
    return f;
}

// After a hold bracket the machine runs again, unless PAUSE holds it.
void releaseUnlessPaused() {
    MachineContext& m = machine();
    m.processorHeld.store(m.paused.load() == 1 ? 1 : 0);
}

void loadCommand() {
    const bool wasHeld = machine().processorHeld.load() == 1;
    holdProcessor(machine());
    const std::string path =
        platform().openFileDialog("MZ-2000 OBJECT File", filtersOf(allLoadableFilter, loadFilters), "dat");
    bool loaded = false;
    if (!path.empty())
        loaded = loadChosenFile(path);
    else
        platform().sleepMs(holdWaitMs);
    // A recording that could not boot starts nothing and leaves the hold to us.
    if (!loaded || (!wasHeld && machine().processorHeld.load() == 1)) releaseUnlessPaused();
}

// Puts a recording into the deck while the program runs on.
void insertTapeRecordingCommand() {
    const std::string path =
        platform().openFileDialog("MZ-2000 TAPE Recording", {{"Tape Recording(*.wav *.mti)", "*.wav;*.mti"}}, "wav");
    if (!path.empty()) insertTapeRecordingAt(path);
}

void aboutCommand() {
    MachineContext& m = machine();
    if (m.modalDialogOpen.load() == 1) return;
    removeKeyboardHook();
    m.modalDialogOpen.store(1);
    AboutDialogModel about;
    platform().runDialog(about);
    m.modalDialogOpen.store(0);
    installKeyboardHook();
}

void clockCommand() {
    MachineContext& m = machine();
    if (m.modalDialogOpen.load() == 1) return;
    removeKeyboardHook();
    m.modalDialogOpen.store(1);
    ClockDialogModel clock;
    if (platform().runDialog(clock) == 1) setClock(machine().cpu, m.cpuClockKhz.load());
    soundClockChanged(m.cpuClockKhz.load());
    m.modalDialogOpen.store(0);
    installKeyboardHook();
}

void pauseCommand() {
    MachineContext& m = machine();
    if (m.iplMenuActive.load() != 1) {
        if (m.processorHeld.load() == 0) {
            m.paused.store(1);
            m.processorHeld.store(1);
        } else {
            m.paused.store(0);
            m.processorHeld.store(0);
        }
    }
    requestFullRepaint(m);
}

template <typename Flag>
void guardedDialog(Flag& open, DialogModel& model) {
    if (open.load() == 1) return;
    open.store(1);
    platform().runDialog(model);
    open.store(0);
}

void insertCommand(int drive) {
    const std::string title = driveDialogTitle(drive);
    const std::string path = platform().openFileDialog(title, filtersOf(allDiskImagesFilter, driveFilters), "d88");
    if (path.empty()) return;
    insertChosenImage(drive, path);
}

void echoCommand(int command) {
    echoLevel.store(command - commandEchoOff);
    soundEchoChanged(echoLevel.load());
}

void delayPlayCommand() {
    MachineContext& m = machine();
    m.delayPlay.store(static_cast<uint8_t>((m.delayPlay.load() + 1) % 2));
}

}  // namespace

int currentEchoLevel() { return echoLevel.load(); }

std::string driveDialogTitle(int drive) {
    const bool mz80b = machine().machineMode.load() != modeMz2000;
    return "Drive " + std::to_string(drive + 1) + " image file (" + (mz80b ? "MZ-80B" : "MZ-2000") + ")";
}

bool loadChosenFile(const std::string& path) {
    const bool loaded = loadFileAt(path);
    if (loaded) noteFileLoaded(path);
    return loaded;
}

bool openRecentFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        recentFiles().remove(path);
        platform().messageBox(recentFileCaption, "\"" + path + "\" no longer exists and is removed from the list.",
                              MessageIcon::warning);
        return false;
    }
    const bool loaded = loadChosenFile(path);
    machine().frameChanged.store(1);
    refreshMenuState();  // a snapshot brings its mode and monitor back
    return loaded;
}

void insertChosenImage(int drive, const std::string& path) {
    const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        platform().messageBox(defaultCaption, "No extention filename", MessageIcon::warning);
        return;
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "d88" || ext == "d20") {
        if (insertDiskImage(drive, path, true)) noteFileLoaded(path);
    } else if (ext == "2d") {
        if (insertDiskImage(drive, path, false)) noteFileLoaded(path);
    } else
        platform().messageBox(defaultCaption, "Unknown extention filename", MessageIcon::warning);
}

namespace {

// The command's own work; runCommand sets the marks and title after it.
void commandBody(int command) {
    MachineContext& m = machine();
    if (command >= commandInsertDrive1 && command < commandInsertDrive1 + 4) return insertCommand(command - 400);
    if (command >= commandWriteBackDrive1 && command < commandWriteBackDrive1 + 4) {
        writeBackDiskImage(command - commandWriteBackDrive1);
        return;
    }
    if (command >= commandEjectDrive1 && command < commandEjectDrive1 + 4) return ejectDiskImage(command - 408);
    if (command >= commandEchoOff && command <= commandEchoOff + 6) return echoCommand(command);
    switch (command) {
        case commandExit:
            uiQueue().post({UiMessageKind::close, 0, {}});
            break;
        case commandLoad:
            loadCommand();
            break;
        case commandAbout:
            aboutCommand();
            break;
        case commandColourDisplay:
            selectColourDisplay(machine());
            break;
        case commandGreenDisplay:
            selectGreenDisplay(machine());
            break;
        case commandResetSwitch:
            resetMachine(machine());
            break;
        case commandClock:
            clockCommand();
            break;
        case commandPause:
            pauseCommand();
            break;
        case commandIplSw:
            iplSwitch(machine());
            break;
        case commandInsertTapeRecording:
            insertTapeRecordingCommand();
            break;
        case commandTapeSetting: {
            TapeDialogModel tape;
            guardedDialog(m.tapeDialogOpen, tape);
            break;
        }
        case commandMz80b:
            switchToMz80b(machine());
            break;
        case commandMz2000:
            switchToMz2000(machine());
            break;
        case commandSoundOff:
            m.soundMode.store(0);
            break;
        case commandMusicMode:
            m.soundMode.store(1);
            break;
        case commandPwmMode:
            m.soundMode.store(2);
            break;
        case commandKeyCursor2468:
            toggleCursorAs2468(machine());
            break;
        case commandKeyCursor00135:
            toggleCursorAs00135(machine());
            break;
        case commandKeyTenKey0:
            toggleTenKey0As00(machine());
            break;
        case commandDelayPlay:
            delayPlayCommand();
            break;
        case commandPhysical:
            togglePhysicalView(machine());
            break;
        case commandLeaveFullScreen:
            if (fullScreenActive()) leaveFullScreenMode(false);
            break;
        case commandVolume: {
            if (m.volumeDialogOpen.load() == 1) break;
            VolumeDialogModel volume;
            guardedDialog(m.volumeDialogOpen, volume);
            break;
        }
        case commandOptionCards: {
            if (m.boardsDialogOpen.load() == 1) break;
            OptionCardDialogModel cards;
            guardedDialog(m.boardsDialogOpen, cards);
            break;
        }
        default:
            break;  // unknown numbers are ignored
    }
}

}  // namespace

void runCommand(int command) {
    commandBody(command);
    refreshMenuState();
}

void setInitialMenuState() {
    echoLevel.store(0);
    forgetMenuState();
    refreshMenuState();
    platform().setMenuEnabled(commandDelayPlay, false);  // grayed in the menu; nothing enables it
}

void updateDriveMenu() {
    for (int d = 0; d < 4; ++d) {
        const bool holds = driveHoldsImage(d);
        platform().setMenuEnabled(commandInsertDrive1 + d, true);
        platform().setMenuEnabled(commandWriteBackDrive1 + d, holds && driveIsModified(d));
        platform().setMenuEnabled(commandEjectDrive1 + d, holds);
    }
}

}  // namespace vexo
