// The boot program: in place of a boot ROM, a menu on its own thread that
// writes its prompts into text video memory, reads the answers from the key
// matrix and loads a disk image, a tape or program file, a snapshot or the
// program of an MZ-1R12 memory board.
//
// The front end starts bootThreadMain on its own thread after the main
// window exists, and ends it with stopBootThread (then joins it). The IPL
// restart and the mode switches wake the menu through wakeBootMenu (installed
// as a device hook). The menu handles one state per 100 ms pass; the passes
// are timed through the platform's clock and sleep, so tests can step them,
// or call bootMenuPass directly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace vexo {

struct MachineContext;

// A manual-reset event: stays signalled until reset.
class ManualResetEvent {
public:
    void set();
    void reset();
    void wait();
    // True when signalled within the time.
    bool waitFor(int milliseconds);
    bool isSet();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;
};

// Wakes the boot thread.
extern ManualResetEvent bootEvent;
// 1 asks the boot thread to end; the thread clears it when it ends.
extern std::atomic<int> bootStopFlag;
// 1 after a machine-mode switch: the menu starts again from state 0.
extern std::atomic<int> modeChanged;
// The current state, 0..99.
extern std::atomic<unsigned> bootMenuState;

inline constexpr int bootPassMs = 100;

// The file named on the command line (empty for none); set before the boot thread starts.
void setStartFileArgument(const std::string& path);

// How the boot thread measures the host's speed (default: measureHostSpeed
// with the platform's sleep); tests replace it.
extern uint64_t (*hostSpeedMeasure)();
// Whether the full-screen display is active; the front end installs its query.
extern bool (*fullScreenQuery)();

// The boot thread: start-up (host speed, start file, first IPL restart),
// then the menu each time bootEvent wakes it, until stopBootThread.
void bootThreadMain(MachineContext& m);
// Asks the boot thread to end and wakes it.
void stopBootThread();
// The wakeBootMenu device hook: modeChangedFlag = 1 after a mode switch.
void wakeBootMenu(int modeChangedFlag);

// One pass of the menu: false when the menu is to wait for the next wake-up
// (stop requested, or the machine no longer in the menu).
bool bootMenuPass(MachineContext& m);
// The path chosen by the last menu dialog.
std::string bootMenuPath();
// Returns the menu to its cold state: state 0, no path, flags clear, event reset (tests).
void resetBootMenu();

// Text rows of the menu, at their byte offsets in text video memory.
struct BootText {
    const char* text;
    int offset;
};
inline constexpr BootText textTitle{"   Make ready Vexo-Trun Program  [IPL]", 0};
inline constexpr BootText textPress{"           Press F or C or E", 80};
inline constexpr BootText textFloppy{"             F:Floppy diskette", 160};
inline constexpr BootText textCassette{"             C:Cassette tape", 200};
inline constexpr BootText textVexoFile{"             E:Vexo File", 240};
inline constexpr int machineNameOffset = 960;
inline constexpr BootText textSelectCmt{"         Select CMT Image", 40};
inline constexpr BootText textSelectDrive{"        Select FD Drive (1-4)", 40};
inline constexpr BootText textSelectVexo{"        Select Vexo File", 40};
inline constexpr BootText textExtendBoard{" Make Ready Extend Board", 0};
inline constexpr BootText textMz1r12{"             (MZ-1R12)", 40};
inline constexpr BootText textLooking{" IPL is looking for a program", 0};
inline constexpr BootText textLetsFun{"     Let's Fun :-)", 80};

}  // namespace vexo
