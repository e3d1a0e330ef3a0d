// The emulated keyboard: a 16-row, active-low key matrix (rows 0-11 are the
// machine's), fed by host key events through a 256-entry table indexed by
// Windows virtual-key codes (host/key_event.h).
//
// A press or a release moves the key in the matrix; a repeat moves only the
// one-shot key; an event with Alt held leaves the matrix alone (the front
// end's Alt-key commands).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "host/key_event.h"

namespace vexo {

constexpr int keyMatrixRows = 16;
constexpr int machineKeyRows = 12;
constexpr uint8_t noWatchedRow = 255;

struct KeyEntry {
    uint32_t keyCode = 0;  // the index for mapped keys, 0 otherwise (never consulted)
    uint8_t row = 15;
    uint8_t mask = 0xFF;  // all ones except the key's bit
    uint8_t reserved[2] = {};
};

using KeyWatchCallback = void (*)(uint8_t keyBits);

// The key matrix; 0xFF = no key of the row pressed. Each update is one byte store.
extern std::array<std::atomic<uint8_t>, keyMatrixRows> keyMatrix;
// The key table in its current state (rewritten by applyKeyOptions).
extern std::array<KeyEntry, 256> keyTable;

// Reads one matrix row (0-15).
inline uint8_t keyRow(int row) { return keyMatrix[row & 15].load(std::memory_order_relaxed); }

// Handles one host key event while the keyboard hook is installed; true when
// the host is to discard the event (the one-shot key's first repeat).
bool keyEvent(const HostKeyEvent& event);
// Sets the watched row (noWatchedRow = none) and its callback (or none).
void setKeyWatch(uint8_t row, KeyWatchCallback callback);
// Rewrites the cursor-key and numeric-pad-0 entries from MachineContext::keyOptions.
void applyKeyOptions();
// The KEY menu's options: cursor keys as 2468 (bit 0) or as [00]135 (bit 1),
// which exclude each other, and ten-key 0 as [00] (bit 2). Each flips its bit
// of keyOptions and rewrites the table.
void toggleCursorAs2468();
void toggleCursorAs00135();
void toggleTenKey0As00();
// Lets go of every key (matrix all FF, no pending one-shot key): the host
// lost the keyboard and will not see the releases of the keys held now.
void releaseAllKeys();
// Restores the cold keyboard: matrix all FF, standard table, no watch, no
// pending one-shot key. The program never calls it; tests do.
void resetKeyboard();

}  // namespace vexo
