// The emulated keyboard: a 16-row, active-low key matrix (rows 0-11 are the
// machine's keys, machine/mz_keys.h), fed by host key events through a
// 256-entry table indexed by PcKey (host/key_event.h) that says which
// machine key each PC key is.
//
// A press or a release moves the key in the matrix; a repeat moves only the
// one-shot key; an event with Alt held leaves the matrix alone (the front
// end's Alt-key commands).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "host/key_event.h"
#include "machine/mz_keys.h"

namespace vexo {

constexpr int keyMatrixRows = 16;
constexpr int machineKeyRows = 12;
constexpr uint8_t noWatchedRow = 255;

// One entry of the key table: the PC key it serves and the matrix place it presses.
struct KeyEntry {
    uint32_t keyCode = 0;  // the PcKey of a mapped key (its index), 0 otherwise (never consulted)
    uint8_t row = 15;
    uint8_t mask = 0xFF;  // all ones except the key's bit
    uint8_t reserved[2] = {};
};

struct MachineContext;
using KeyWatchCallback = void (*)(MachineContext& m, uint8_t keyBits);

// The standard key table (the machine's own keys at their places).
std::array<KeyEntry, 256> standardKeyTable();
// The table entry that makes pc press the machine's key.
KeyEntry keyEntryFor(PcKey pc, MzKey key);
// Whether a table entry presses the machine's key (and that key alone).
bool entryPresses(const KeyEntry& entry, MzKey key);

// Presses (down) or releases one machine key in the matrix. A press of a key
// of the watched row calls the watch callback.
void setMzKey(MachineContext& m, MzKey key, bool down);

// Reads one matrix row (0-15).
uint8_t keyRow(const MachineContext& m, int row);

// Handles one host key event while the keyboard hook is installed; true when
// the host is to discard the event (the one-shot key's first repeat).
bool keyEvent(MachineContext& m, const HostKeyEvent& event);
// Sets the watched row (noWatchedRow = none) and its callback (or none).
void setKeyWatch(MachineContext& m, uint8_t row, KeyWatchCallback callback);
// Rewrites the cursor-key and numeric-pad-0 entries from MachineContext::keyOptions.
void applyKeyOptions(MachineContext& m);
// The KEY menu's options: cursor keys as 2468 (bit 0) or as [00]135 (bit 1),
// which exclude each other, and ten-key 0 as [00] (bit 2). Each flips its bit
// of keyOptions and rewrites the table.
void toggleCursorAs2468(MachineContext& m);
void toggleCursorAs00135(MachineContext& m);
void toggleTenKey0As00(MachineContext& m);
// Lets go of every key (matrix all FF, no pending one-shot key): the host
// lost the keyboard and will not see the releases of the keys held now.
void releaseAllKeys(MachineContext& m);
// Restores the cold keyboard: matrix all FF, standard table, no watch, no
// pending one-shot key. The program never calls it; tests do.
void resetKeyboard(MachineContext& m);

}  // namespace vexo
