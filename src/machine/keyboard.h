// The emulated keyboard: a 16-row, active-low key matrix (rows 0-11 are the
// machine's), fed by host key events through a 256-entry table indexed by
// Windows virtual-key codes.
//
// Host layers translate their key events into keyEvent calls with the
// keystroke flag patterns of a Windows keyboard hook:
//   0x00000000 first key-down, 0x40000000 repeated key-down,
//   0xC0000000 key-up; any pattern with bit 29 (Alt) is ignored.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace vexo {

constexpr int keyMatrixRows = 16;
constexpr int machineKeyRows = 12;
constexpr uint8_t noWatchedRow = 255;

constexpr uint32_t keyFlagsPress = 0x00000000;
constexpr uint32_t keyFlagsRepeat = 0x40000000;
constexpr uint32_t keyFlagsRelease = 0xC0000000;
constexpr uint32_t keyFlagsAlt = 0x20000000;

struct KeyEntry {
    uint32_t keyCode = 0;  // the index for mapped keys, 0 otherwise (never consulted)
    uint8_t row = 15;
    uint8_t mask = 0xFF;   // all ones except the key's bit
    uint8_t reserved[2] = {};
};

using KeyWatchCallback = void (*)(uint8_t keyBits);

// The key matrix; 0xFF = no key of the row pressed. Each update is one byte store.
extern std::array<std::atomic<uint8_t>, keyMatrixRows> keyMatrix;
// The key table in its current state (rewritten by applyKeyOptions).
extern std::array<KeyEntry, 256> keyTable;

// Reads one matrix row (0-15).
inline uint8_t keyRow(int row) { return keyMatrix[row & 15].load(std::memory_order_relaxed); }

// Handles one host key event; returns 1 when the host event is to be discarded.
int keyEvent(uint32_t virtualKey, uint32_t flags);
// The keyboard hook procedure: negative codes are passed on (returns 0 here).
int keyboardHookProc(int code, uint32_t virtualKey, uint32_t flags);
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
// Restores the cold keyboard: matrix all FF, standard table, no watch, no
// pending one-shot key. The program never calls it; tests do.
void resetKeyboard();

}  // namespace vexo
