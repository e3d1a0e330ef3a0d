/*
 * Carries out commands by number and holds the menu table and file filters that go with them.
 * runCommand hands the number to commandBody and then refreshes the menu, so the marks follow
 * whatever the command changed. Chosen files pass through loadChosenFile or insertChosenImage,
 * which call noteFileLoaded only on success. Commands that open a dialog model use flags in the
 * session to keep a second copy from opening.
 */
#include "session/commands.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "boot/loader.h"
#include "host/platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "media/disk_drives.h"
#include "session/alt_keys.h"
#include "session/dialog_models.h"
#include "session/menu_state.h"
#include "session/recent_files.h"
#include "session/session.h"
#include "session/ui_queue.h"
#include "sound/sound.h"
#include "system/machine_commands.h"
#include "video/colour_table.h"

namespace vexo {

// Each row gives the menu path with its levels parted by slashes, the label, the command and a
// flag that only Delay Play sets. The echo levels run against their offsets: commandEchoOff + 1 is
// Level6 and + 6 is Level1. The array size must follow the number of rows, since a size too large
// leaves empty entries at the end.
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
    {"SOUND/ON/Echo Sound", "Level6", commandAt(commandEchoOff, 1), false},
    {"SOUND/ON/Echo Sound", "Level5", commandAt(commandEchoOff, 2), false},
    {"SOUND/ON/Echo Sound", "Level4", commandAt(commandEchoOff, 3), false},
    {"SOUND/ON/Echo Sound", "Level3", commandAt(commandEchoOff, 4), false},
    {"SOUND/ON/Echo Sound", "Level2", commandAt(commandEchoOff, 5), false},
    {"SOUND/ON/Echo Sound", "Level1", commandAt(commandEchoOff, 6), false},
    {"SOUND", "Delay Play", commandDelayPlay, true},
    {"SOUND", "VOLUME", commandVolume, false},
    {"Tape", "Setting", commandTapeSetting, false},
    {"Tape", "Insert Recording", commandInsertTapeRecording, false},
    {"DISK/DRIVE 1", "Insert/Change", commandInsertDrive1, false},
    {"DISK/DRIVE 1", "WriteBack", commandWriteBackDrive1, false},
    {"DISK/DRIVE 1", "EJECT", commandEjectDrive1, false},
    {"DISK/DRIVE 2", "Insert/Change", commandAt(commandInsertDrive1, 1), false},
    {"DISK/DRIVE 2", "WriteBack", commandAt(commandWriteBackDrive1, 1), false},
    {"DISK/DRIVE 2", "EJECT", commandAt(commandEjectDrive1, 1), false},
    {"DISK/DRIVE 3", "Insert/Change", commandAt(commandInsertDrive1, 2), false},
    {"DISK/DRIVE 3", "WriteBack", commandAt(commandWriteBackDrive1, 2), false},
    {"DISK/DRIVE 3", "EJECT", commandAt(commandEjectDrive1, 2), false},
    {"DISK/DRIVE 4", "Insert/Change", commandAt(commandInsertDrive1, 3), false},
    {"DISK/DRIVE 4", "WriteBack", commandAt(commandWriteBackDrive1, 3), false},
    {"DISK/DRIVE 4", "EJECT", commandAt(commandEjectDrive1, 3), false},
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

// Choosing a file through the last entry does not get round the extension check in
// insertChosenImage.
const std::array<FilterPair, 3> driveFilters = {{
    {"Disk Image(*.d88 *.D20)", "*.d88;*.D20"},
    {"Disk Image 2D(*.2D)", "*.2D"},
    {"All files(*.*)", "*.*"},
}};

// Repeats the patterns of loadFilters in one entry, so a kind added there must be added here as
// well to show up in the combined list.
const FilterPair allLoadableFilter = {"All loadable files",
                                      "*.dat;*.mzt;*.mtw;*.mti;*.wav;*.vexo;*.hex;*.d88;*.D20;*.2D"};
// The same union for driveFilters.
const FilterPair allDiskImagesFilter = {"All disk images", "*.d88;*.D20;*.2D"};

namespace {

// The caption Windows gives a message box that names none.
constexpr const char* defaultCaption = "Error";

// The dialog's filters behind the one that lists every kind it takes.
template <size_t N>
std::vector<FileFilter> filtersOf(const FilterPair& first, const std::array<FilterPair, N>& pairs) {
    std::vector<FileFilter> f;
    f.emplace_back(first.text, first.pattern);
    for (const FilterPair& p : pairs) f.emplace_back(p.text, p.pattern);
    return f;
}

// After a hold bracket the machine runs again, unless PAUSE holds it.
void releaseUnlessPaused(Session& session) {
    MachineContext& m = session.machine;
    m.processorHeld.store(m.paused.load() == 1 ? 1 : 0);
}

void loadCommand(Session& session) {
    // Read before this command takes its own hold, because afterwards the flag no longer tells
    // whether the machine was running.
    const bool wasHeld = session.machine.processorHeld.load() == 1;
    holdProcessor(session.machine);
    const std::string path =
        session.host().openFileDialog("MZ-2000 OBJECT File", filtersOf(allLoadableFilter, loadFilters), "dat");
    bool loaded = false;
    // A cancelled dialog gives an empty path and counts as not loaded, so the machine goes on as
    // before unless it is paused. After a successful load the hold is released only if the machine
    // was running before the command; a machine already held stays as the load left it.
    if (!path.empty()) loaded = loadChosenFile(session, path);
    // A recording that could not boot starts nothing and leaves the hold to us.
    if (!loaded || (!wasHeld && session.machine.processorHeld.load() == 1)) releaseUnlessPaused(session);
}

// Puts a recording into the deck while the program runs on.
void insertTapeRecordingCommand(Session& session) {
    const std::string path = session.host().openFileDialog("MZ-2000 TAPE Recording",
                                                           {{"Tape Recording(*.wav *.mti)", "*.wav;*.mti"}}, "wav");
    if (!path.empty()) insertTapeRecording(session.machine, path);
}

// About and Clock share modalDialogOpen, so neither opens over the other. Keys are kept from the
// machine until runDialog returns, and both flags must be put back afterwards or the keyboard
// stays cut off and the two dialogs stay blocked.
void aboutCommand(Session& session) {
    if (session.modalDialogOpen.load() == 1) return;
    session.keysToMachine.store(false);
    session.modalDialogOpen.store(1);
    AboutDialogModel about;
    session.host().runDialog(about);
    session.modalDialogOpen.store(0);
    session.keysToMachine.store(true);
}

void clockCommand(Session& session) {
    MachineContext& m = session.machine;
    if (session.modalDialogOpen.load() == 1) return;
    session.keysToMachine.store(false);
    session.modalDialogOpen.store(1);
    ClockDialogModel clock(session);
    // Only the answer 1 hands the clock to the processor. The sound is set after any answer, from
    // cpuClockKhz as it stands then.
    if (session.host().runDialog(clock) == 1) setClock(session.machine.cpu, m.cpuClockKhz.load());
    soundSetClock(session.machine, m.cpuClockKhz.load());
    session.modalDialogOpen.store(0);
    session.keysToMachine.store(true);
}

// While the IPL menu is active the command only repaints. Otherwise processorHeld decides the
// direction, and paused is written with it: paused is what the load command and the snapshot save
// consult to decide whether the machine may run again after their own hold.
void pauseCommand(Session& session) {
    MachineContext& m = session.machine;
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

// The flag stays 1 for as long as runDialog runs, so a repeated command meanwhile returns without
// opening anything. The model belongs to the caller and must live until this returns.
template <typename Flag>
void guardedDialog(Session& session, Flag& open, DialogModel& model) {
    if (open.load() == 1) return;
    open.store(1);
    session.host().runDialog(model);
    open.store(0);
}

void insertCommand(Session& session, int drive) {
    const std::string title = driveDialogTitle(session, drive);
    const std::string path = session.host().openFileDialog(title, filtersOf(allDiskImagesFilter, driveFilters), "d88");
    // A cancelled dialog leaves the drive as it is.
    if (path.empty()) return;
    insertChosenImage(session, drive, path);
}

void echoCommand(Session& session, int command) {
    // The offset from commandEchoOff is the level itself, 0 for off up to 6, and not the number in
    // the menu label.
    session.echoLevel.store(command - commandEchoOff);
    soundSetEchoLevel(session.machine, session.echoLevel.load());
}

void delayPlayCommand(Session& session) {
    MachineContext& m = session.machine;
    m.delayPlay.store(static_cast<uint8_t>((m.delayPlay.load() + 1) % 2));
}

}  // namespace

int currentEchoLevel(Session& session) { return session.echoLevel.load(); }

// Drives count from 0 in the code and from 1 in the title: drive 0 in modeMz2000 gives "Drive 1
// image file (MZ-2000)". Any mode other than modeMz2000 is named MZ-80B.
std::string driveDialogTitle(Session& session, int drive) {
    const bool mz80b = session.machine.machineMode.load() != modeMz2000;
    return "Drive " + std::to_string(drive + 1) + " image file (" + (mz80b ? "MZ-80B" : "MZ-2000") + ")";
}

bool loadChosenFile(Session& session, const std::string& path) {
    const bool loaded = loadFile(session.machine, path);
    if (loaded) noteFileLoaded(session, path);
    return loaded;
}

bool openRecentFile(Session& session, const std::string& path) {
    std::error_code error;
    // With the error argument a path that cannot be examined gives false instead of an exception.
    // A folder gives false too, so such entries leave the list just like missing files.
    if (!std::filesystem::is_regular_file(path, error)) {
        session.recentFiles.remove(path);
        session.host().messageBox(recentFileCaption, "\"" + path + "\" no longer exists and is removed from the list.",
                                  MessageIcon::warning);
        return false;
    }
    const bool loaded = loadChosenFile(session, path);
    session.machine.frameChanged.store(1);
    refreshMenuState(session);  // a snapshot brings its mode and monitor back
    return loaded;
}

bool insertChosenImage(Session& session, int drive, const std::string& path) {
    // The start of the name is needed so that a dot in a folder does not pass for an extension: in
    // "/a.b/disk" the name starts at 5 and the last dot is at 2, so the file is refused as having
    // none.
    const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        session.host().messageBox(defaultCaption, "No extention filename", MessageIcon::warning);
        return false;
    }
    std::string ext = path.substr(dot + 1);
    // Lower case makes "D20" and "d20" the same. The cast to unsigned char is needed because
    // tolower is undefined for negative values, which bytes of non-ASCII names can have.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "d88" && ext != "d20" && ext != "2d") {
        session.host().messageBox(defaultCaption, "Unknown extention filename", MessageIcon::warning);
        return false;
    }
    // The last argument is true for d88 and d20 and false for 2d. When insertDisk fails, no
    // message is shown here and the file is not noted.
    if (!insertDisk(session.machine, drive, path, ext != "2d")) return false;
    noteFileLoaded(session, path);
    return true;
}

namespace {

// The command's own work; runCommand sets the marks and title after it.
void commandBody(Session& session, Command command) {
    MachineContext& m = session.machine;
    // The per-drive and echo commands form number ranges and are handled before the switch. The
    // upper bound is exclusive, giving drives 0 to 3. The literal 400 has to equal
    // commandInsertDrive1, and 408 below commandEjectDrive1, so renumbering the commands means
    // changing these too.
    if (command >= commandInsertDrive1 && command < commandAt(commandInsertDrive1, 4))
        return insertCommand(session, command - 400);
    if (command >= commandWriteBackDrive1 && command < commandAt(commandWriteBackDrive1, 4)) {
        writeBackDisk(session.machine, command - commandWriteBackDrive1);
        return;
    }
    if (command >= commandEjectDrive1 && command < commandAt(commandEjectDrive1, 4))
        return ejectDisk(session.machine, command - 408);
    // Here the upper bound is inclusive: off and six levels make seven commands.
    if (command >= commandEchoOff && command <= commandAt(commandEchoOff, 6)) return echoCommand(session, command);
    switch (command) {
        case commandExit:
            // Only queues the close message; the command itself returns normally and the closing
            // happens when the queue is drained.
            session.uiQueue.post({UiMessageKind::close, 0, {}});
            break;
        case commandLoad:
            loadCommand(session);
            break;
        case commandAbout:
            aboutCommand(session);
            break;
        case commandColourDisplay:
            selectColourDisplay(session.machine);
            break;
        case commandGreenDisplay:
            selectGreenDisplay(session.machine);
            break;
        case commandResetSwitch:
            resetMachine(session.machine);
            break;
        case commandClock:
            clockCommand(session);
            break;
        case commandPause:
            pauseCommand(session);
            break;
        case commandIplSw:
            iplSwitch(session.machine);
            break;
        case commandInsertTapeRecording:
            insertTapeRecordingCommand(session);
            break;
        case commandTapeSetting: {
            TapeDialogModel tape(session);
            guardedDialog(session, session.tapeDialogOpen, tape);
            break;
        }
        case commandMz80b:
            switchToMz80b(session.machine);
            break;
        case commandMz2000:
            switchToMz2000(session.machine);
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
            toggleCursorAs2468(session.machine);
            break;
        case commandKeyCursor00135:
            toggleCursorAs00135(session.machine);
            break;
        case commandKeyTenKey0:
            toggleTenKey0As00(session.machine);
            break;
        case commandDelayPlay:
            delayPlayCommand(session);
            break;
        case commandPhysical:
            togglePhysicalView(session.machine);
            break;
        case commandLeaveFullScreen:
            // Does nothing outside full screen. Passing false leaves the view as it is instead of
            // restarting it, unlike Alt+Enter.
            if (fullScreenActive(session)) leaveFullScreenMode(session, false);
            break;
        case commandVolume: {
            // Asked before the model is built, so a repeated command does not construct a second
            // one beside the open dialog; guardedDialog then tests the same flag and sets it.
            if (session.volumeDialogOpen.load() == 1) break;
            VolumeDialogModel volume(session);
            guardedDialog(session, session.volumeDialogOpen, volume);
            break;
        }
        case commandOptionCards: {
            if (session.boardsDialogOpen.load() == 1) break;
            OptionCardDialogModel cards(*session.machine.boards);
            guardedDialog(session, session.boardsDialogOpen, cards);
            break;
        }
        default:
            break;  // unknown numbers are ignored
    }
}

}  // namespace

// The refresh runs after every command, even one that was ignored. For a command with a dialog it
// comes only once the dialog has closed.
void runCommand(Session& session, Command command) {
    commandBody(session, command);
    refreshMenuState(session);
}

void setInitialMenuState(Session& session) {
    session.echoLevel.store(0);
    forgetMenuState(session);
    refreshMenuState(session);
    session.host().setMenuEnabled(commandDelayPlay, false);  // grayed in the menu; nothing enables it
}

// Insert is open for every drive, so a disk can be changed without ejecting it first. Eject needs
// an image, and write-back needs an image with changes; an empty drive is not asked whether it was
// modified. A drive with an unchanged image therefore offers Insert and Eject only.
void updateDriveMenu(Session& session) {
    for (int d = 0; d < 4; ++d) {
        const bool holds = driveHasImage(session.machine, d);
        session.host().setMenuEnabled(commandAt(commandInsertDrive1, d), true);
        session.host().setMenuEnabled(commandAt(commandWriteBackDrive1, d), holds && driveModified(session.machine, d));
        session.host().setMenuEnabled(commandAt(commandEjectDrive1, d), holds);
    }
}

}  // namespace vexo
