// An emulated machine: MachineContext and IoLatches.
//
// Every device keeps its state here (or in records it points to), and every
// function of the machine and its devices takes the machine it works on.
// Flags that one thread raises and another lowers are std::atomic. Host
// objects (threads, the window, the frame buffer's drawing surface) are not
// kept here: the session and the host own them, and snapshots store their
// fields as 0. makeMachine (system/machine_setup.h) builds one of the
// caller's own; the hosts make theirs that way and hand it to the session.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "cpu/processor.h"
#include "machine/boot_request.h"
#include "machine/device_events.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/memory_map.h"

namespace vexo {

class Platform;

// Device records the machine owns, defined by their devices.
struct VideoState;
namespace tape_deck_detail {
struct TapeDeck;
}
struct DiskDrives;
struct WavePort;
struct SoundState;
struct BoardRack;

// Last values of the interface and display-control ports (28-byte image).
// Written by the processor thread, read by the UI and refresh threads.
struct IoLatches {
    std::atomic<uint8_t> fdcStatus{0};
    std::atomic<uint8_t> fdcTrack{0};
    std::atomic<uint8_t> fdcSector{0};
    std::atomic<uint8_t> fdcData{0};
    std::atomic<uint8_t> fdcDrive{0};
    std::atomic<uint8_t> fdcSide{0};
    std::atomic<uint8_t> reserved6[2]{};
    std::atomic<uint8_t> latchE0{0};
    std::atomic<uint8_t> latchE1{0};
    std::atomic<uint8_t> latchE2{0};
    std::atomic<uint8_t> latchE3{0};
    std::atomic<uint8_t> reserved12[4]{};
    std::atomic<uint8_t> latchE8{0};
    std::atomic<uint8_t> reserved17[3]{};
    std::atomic<uint8_t> latchF4{0};
    std::atomic<uint8_t> latchF5{0};
    std::atomic<uint8_t> latchF6{0};
    std::atomic<uint8_t> latchF7{0};
    std::atomic<uint32_t> scanAllRows{0};
};

constexpr int mainRamSize = 65536;
constexpr int textVramSize = 4096;
constexpr int planeSize = 16384;
constexpr int infoTextSize = 4096;
constexpr int currentFileSize = 256;
constexpr int frameWidth = 640;
constexpr int frameHeight = 400;
constexpr int frameSize = frameWidth * frameHeight;

// Set by a snapshot load whose stored currentFile cannot be used for saving:
// later saves go beside the snapshot instead.
struct SavePathOverride {
    std::mutex lock;
    std::string storedPath;   // what currentFile holds after that load
    std::string replacement;  // the snapshot's own path
    bool active = false;
};

// The blocks behind the machine's memory pointers.
struct MachineMemory {
    std::unique_ptr<uint8_t[]> mainRam, textVram, plane1, plane2, plane3, infoText, spare;
};

struct MachineContext {
    // The processor (its bus handlers get this record as their context).
    Z80State cpu;

    // Memory (allocated at creation, zero-filled, never reallocated).
    uint8_t* mainRam = nullptr;
    uint8_t* textVram = nullptr;
    uint8_t* graphicsPlane1 = nullptr;
    uint8_t* graphicsPlane2 = nullptr;
    uint8_t* graphicsPlane3 = nullptr;

    // Memory map state.
    uint32_t vramMapped = 0;
    uint32_t textVramSelected = 1;
    uint32_t graphicsBank = 0;

    // Redraw requests.
    std::atomic<uint32_t> textDirty{0};
    std::atomic<uint32_t> plane1Dirty{0};
    std::atomic<uint32_t> plane2Dirty{0};
    std::atomic<uint32_t> plane3Dirty{0};
    std::atomic<uint32_t> frameChanged{0};
    std::atomic<uint32_t> refreshRequest{0};
    std::atomic<uint32_t> repaintRequest{0};
    std::atomic<uint32_t> iplMenuActive{0};

    // Devices and display state.
    IoLatches* ioLatches = nullptr;
    std::atomic<uint32_t> colourMonitor{0};
    std::atomic<uint32_t> graphicsOut{1};
    std::atomic<uint32_t> textOut{1};
    std::atomic<uint32_t> graphicsFront{0};
    std::atomic<uint32_t> textColour{7};
    std::atomic<uint32_t> backgroundColour{0};
    std::atomic<uint32_t> iplRequest{0};
    std::atomic<uint16_t> resetRequest{0};
    // Told on the processor thread as the program raises one of the two
    // requests above, so that its owner (the session) acts on it at once.
    std::atomic<void (*)(void* owner)> requestNotice{nullptr};
    std::atomic<void*> requestNoticeOwner{nullptr};
    std::atomic<uint16_t> machineMode{0};
    std::atomic<uint8_t> plane1Shown{0};
    std::atomic<uint8_t> plane2Shown{0};
    std::atomic<uint8_t> plane3Shown{0};
    std::atomic<uint8_t> physicalView{0};

    // Processor control. The clock a user can set runs from 1 to 100 MHz.
    static constexpr int32_t minClockKhz = 1000;
    static constexpr int32_t maxClockKhz = 100000;
    std::atomic<int32_t> cpuClockKhz{4000};
    std::atomic<uint32_t> processorHeld{1};
    std::atomic<uint8_t> pioVector{0};  // read by the key-event thread too
    std::atomic<uint8_t> pioMonitorBits{0};

    // Frame: 640 x 400, one byte per pixel (set when the frame is created).
    uint8_t* frameImage = nullptr;

    // Tape, speed, font, colours, options.
    std::atomic<uint32_t> tapePitch{60};
    std::atomic<uint32_t> tapeThreshold{138};
    std::atomic<uint32_t> tapeBoost{0};
    // 1 while a tape file is set in the deck; the deck keeps it (not stored in snapshots).
    std::atomic<uint32_t> tapeSet{0};
    // The inserted tape's name and position (tenths of a second at the standard
    // speed), published by the deck for the information screen.
    std::atomic<uint32_t> tapePositionTenths{0};
    std::atomic<uint32_t> tapeLengthTenths{0};  // 0 when not known
    std::mutex tapeNameMutex;
    char tapeName[64] = {};  // guarded by tapeNameMutex
    std::atomic<uint64_t> maxClockCount{0};
    uint32_t font400 = 0;
    uint8_t fontGlyphs[256][16] = {};
    uint8_t palettes[4][16][4] = {};  // blue, green, red, 0
    std::atomic<uint32_t> paused{0};
    std::atomic<uint32_t> infoScreen{0};
    std::atomic<uint8_t> soundMode{1};
    std::atomic<uint8_t> keyOptions{0};
    std::atomic<uint8_t> delayPlay{0};
    std::atomic<uint32_t> overlayShown{0};
    uint8_t* infoText = nullptr;
    uint8_t* spareVideoBuffer = nullptr;
    char currentFile[currentFileSize] = {};

    // ---- Parts not stored in the machine record's image ----

    // Keyboard: the matrix (0xFF = no key of the row pressed; each update is
    // one byte store) and the key table in its current state.
    std::array<std::atomic<uint8_t>, keyMatrixRows> keyMatrix{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<KeyEntry, 256> keyTable = standardKeyTable();
    std::atomic<uint8_t> watchedRow{noWatchedRow};
    std::atomic<KeyWatchCallback> watchCallback{nullptr};
    std::atomic<uint8_t> pendingOneShot{0};

    // PIO control words in progress and the 8255's port B read count.
    std::atomic<uint8_t> pioVectorPending{0};
    std::atomic<uint8_t> pioMaskPending{0};
    std::atomic<int> portBReads{0};

    // The 8253 and the T-state total its time base starts from.
    IntervalTimerState intervalTimer;
    uint64_t timerStartTStates = 0;

    // Requests to the boot menu (IPL, mode switches) and its state (0 = the
    // menu's first state; 100 and up: the machine runs).
    WakeFlag bootEvent;
    std::atomic<int> modeChanged{0};
    std::atomic<unsigned> bootMenuState{0};
    // The start file handed to the boot menu, and the menu's own state: its
    // path buffer and when a message it shows may go (0: none shown).
    std::mutex startFileMutex;
    std::string startFileArgument;  // guarded by startFileMutex
    std::string bootPathBuffer;
    uint64_t bootPauseUntilMs = 0;
    // The boot menu's clock: emulated milliseconds, set by the loop before each pass.
    uint64_t bootClockMs = 0;
    // The BASIC interpreter that BASIC tapes boot first, and where that stands.
    std::mutex interpreterMutex;
    std::string interpreterPath;  // guarded by interpreterMutex
    std::atomic<bool> basicStarted{false};
    std::atomic<bool> bootingInterpreter{false};

    // Where State Save and Memory Dump write after a snapshot load.
    SavePathOverride savePathOverride;

    // Who is told what the devices report (the session, once wired).
    std::atomic<DeviceEventHandler> deviceEvents{nullptr};

    // The host the machine shows its frame on, plays its sound through and
    // logs to; given at creation and outliving the machine.
    Platform* hostPlatform = nullptr;
    Platform& host() const { return *hostPlatform; }

    // Who hears of video-memory writes (the renderers, once wired).
    VideoWriteNotices videoWriteNotices;

    // The memories above and the latches live in these (never reallocated).
    MachineMemory memoryBlock;
    std::unique_ptr<IoLatches> latchBlock;

    // Device records (created with the machine by makeMachine).
    std::shared_ptr<VideoState> video;
    std::shared_ptr<tape_deck_detail::TapeDeck> tapeDeck;
    std::shared_ptr<DiskDrives> diskDrives;
    std::shared_ptr<WavePort> wavePort;
    std::shared_ptr<SoundState> sound;
    // The extension boards; last, so that they are unloaded while the rest
    // of the machine still stands.
    std::shared_ptr<BoardRack> boards;
};

// Tells the request notice's owner that the program raised a request.
inline void noticeMachineRequest(MachineContext& m) {
    if (const auto notice = m.requestNotice.load()) notice(m.requestNoticeOwner.load());
}

// Asks the refresh thread for a full repaint of the frame.
inline void requestFullRepaint(MachineContext& m) {
    m.repaintRequest.store(1);
    m.refreshRequest.store(1);
}

}  // namespace vexo
