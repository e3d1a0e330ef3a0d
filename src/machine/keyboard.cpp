#include "machine/keyboard.h"

#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

struct KeyPlace {
    uint8_t virtualKey;
    uint8_t row;
    uint8_t bit;
};

// The machine's keys by host virtual-key code. Several host keys may share a key.
constexpr KeyPlace standardKeys[] = {
    // row 0: F1-F8
    {0x70, 0, 0},
    {0x71, 0, 1},
    {0x72, 0, 2},
    {0x73, 0, 3},
    {0x74, 0, 4},
    {0x75, 0, 5},
    {0x76, 0, 6},
    {0x77, 0, 7},
    // row 1: F9, F10, pad 8, pad 9, ([00] only through the options), pad point, pad +, pad -
    {0x78, 1, 0},
    {0x79, 1, 1},
    {0x68, 1, 2},
    {0x69, 1, 3},
    {0x6E, 1, 5},
    {0x6B, 1, 6},
    {0x6D, 1, 7},
    // row 2: pad 0-7
    {0x60, 2, 0},
    {0x61, 2, 1},
    {0x62, 2, 2},
    {0x63, 2, 3},
    {0x64, 2, 4},
    {0x65, 2, 5},
    {0x66, 2, 6},
    {0x67, 2, 7},
    // row 3: no-convert, space, return, up, down, left, right, backspace and pause (BREAK)
    {0x1D, 3, 0},
    {0x20, 3, 1},
    {0x0D, 3, 2},
    {0x26, 3, 3},
    {0x28, 3, 4},
    {0x25, 3, 5},
    {0x27, 3, 6},
    {0x08, 3, 7},
    {0x13, 3, 7},
    // row 4: / A-G
    {0xBF, 4, 0},
    {0x41, 4, 1},
    {0x42, 4, 2},
    {0x43, 4, 3},
    {0x44, 4, 4},
    {0x45, 4, 5},
    {0x46, 4, 6},
    {0x47, 4, 7},
    // row 5: H-O
    {0x48, 5, 0},
    {0x49, 5, 1},
    {0x4A, 5, 2},
    {0x4B, 5, 3},
    {0x4C, 5, 4},
    {0x4D, 5, 5},
    {0x4E, 5, 6},
    {0x4F, 5, 7},
    // row 6: P-W
    {0x50, 6, 0},
    {0x51, 6, 1},
    {0x52, 6, 2},
    {0x53, 6, 3},
    {0x54, 6, 4},
    {0x55, 6, 5},
    {0x56, 6, 6},
    {0x57, 6, 7},
    // row 7: X Y Z ' \ (102-key \) . ,
    {0x58, 7, 0},
    {0x59, 7, 1},
    {0x5A, 7, 2},
    {0xDE, 7, 3},
    {0xDC, 7, 4},
    {0xE2, 7, 5},
    {0xBE, 7, 6},
    {0xBC, 7, 7},
    // row 8: 0-7
    {0x30, 8, 0},
    {0x31, 8, 1},
    {0x32, 8, 2},
    {0x33, 8, 3},
    {0x34, 8, 4},
    {0x35, 8, 5},
    {0x36, 8, 6},
    {0x37, 8, 7},
    // row 9: 8 9 ; = - ` [
    {0x38, 9, 0},
    {0x39, 9, 1},
    {0xBA, 9, 2},
    {0xBB, 9, 3},
    {0xBD, 9, 4},
    {0xC0, 9, 5},
    {0xDB, 9, 6},
    // row 10: ] home insert/delete
    {0xDD, 10, 0},
    {0x24, 10, 2},
    {0x2D, 10, 3},
    {0x2E, 10, 3},
    // row 11: tab/control/next, caps/escape/prior/attn, shift, scroll lock
    {0x09, 11, 0},
    {0x11, 11, 0},
    {0x22, 11, 0},
    {0x14, 11, 1},
    {0x1B, 11, 1},
    {0x21, 11, 1},
    {0xF0, 11, 1},
    {0x10, 11, 2},
    {0x91, 11, 3},
};

constexpr uint8_t vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28, vkNumpad0 = 0x60;
constexpr uint8_t vkOneShot = 0xF0;

struct CursorSet {
    uint8_t leftRow, leftBit, upRow, upBit, rightRow, rightBit, downRow, downBit;
};
constexpr CursorSet cursorStandard{3, 5, 3, 3, 3, 6, 3, 4};
constexpr CursorSet cursorAs2468{2, 4, 1, 2, 2, 6, 2, 2};   // pad 4, 8, 6, 2
constexpr CursorSet cursorAs00135{2, 1, 2, 5, 2, 3, 1, 4};  // pad 1, 5, 3, [00]

KeyEntry entryFor(uint8_t virtualKey, uint8_t row, uint8_t bit) {
    KeyEntry e;
    e.keyCode = virtualKey;
    e.row = row;
    e.mask = static_cast<uint8_t>(~(1u << bit));
    return e;
}

std::array<KeyEntry, 256> standardTable() {
    std::array<KeyEntry, 256> table{};
    for (const KeyPlace& k : standardKeys) table[k.virtualKey] = entryFor(k.virtualKey, k.row, k.bit);
    return table;
}

void pressKey(MachineContext& m, const KeyEntry& e) { m.keyMatrix[e.row].fetch_and(e.mask, std::memory_order_relaxed); }
void releaseKey(MachineContext& m, const KeyEntry& e) {
    m.keyMatrix[e.row].fetch_or(static_cast<uint8_t>(~e.mask), std::memory_order_relaxed);
}

}  // namespace

std::array<KeyEntry, 256> standardKeyTable() { return standardTable(); }

uint8_t keyRow(const MachineContext& m, int row) { return m.keyMatrix[row & 15].load(std::memory_order_relaxed); }

bool keyEvent(MachineContext& m, const HostKeyEvent& event) {
    const uint8_t vk = event.key;
    const KeyEntry e = m.keyTable[vk];
    // Keys with Alt held are the session's commands, not the machine's keys.
    if (!event.alt) {
        switch (event.action) {
            case KeyAction::press: {
                pressKey(m, e);
                const KeyWatchCallback cb = m.watchCallback.load();
                if (cb && e.row == m.watchedRow.load()) cb(m, static_cast<uint8_t>(~e.mask));
                break;
            }
            case KeyAction::repeat:
                // The one-shot key arrives only as repeats: each event toggles
                // it, and any other event releases it.
                if (vk == vkOneShot) {
                    if (m.pendingOneShot.load() == vkOneShot) {
                        m.pendingOneShot.store(0);
                        releaseKey(m, e);
                        return false;
                    }
                    m.pendingOneShot.store(vkOneShot);
                    pressKey(m, e);
                    return true;
                }
                break;
            case KeyAction::release:
                releaseKey(m, e);
                break;
        }
    }
    if (const uint8_t pending = m.pendingOneShot.exchange(0)) releaseKey(m, m.keyTable[pending]);
    return false;
}

void setKeyWatch(MachineContext& m, uint8_t row, KeyWatchCallback callback) {
    m.watchCallback.store(callback);
    m.watchedRow.store(row);
}

void applyKeyOptions(MachineContext& m) {
    const uint8_t options = m.keyOptions.load();
    const CursorSet& c = (options & 1) ? cursorAs2468 : (options & 2) ? cursorAs00135 : cursorStandard;
    m.keyTable[vkLeft] = entryFor(vkLeft, c.leftRow, c.leftBit);
    m.keyTable[vkUp] = entryFor(vkUp, c.upRow, c.upBit);
    m.keyTable[vkRight] = entryFor(vkRight, c.rightRow, c.rightBit);
    m.keyTable[vkDown] = entryFor(vkDown, c.downRow, c.downBit);
    m.keyTable[vkNumpad0] = (options & 4) ? entryFor(vkNumpad0, 1, 4) : entryFor(vkNumpad0, 2, 0);
}

void toggleCursorAs2468(MachineContext& m) {
    uint8_t options = m.keyOptions.load();
    if (options & 1)
        options &= ~1;
    else
        options = static_cast<uint8_t>((options & ~2) | 1);
    m.keyOptions.store(options);
    applyKeyOptions(m);
}

void toggleCursorAs00135(MachineContext& m) {
    uint8_t options = m.keyOptions.load();
    if (options & 2)
        options &= ~2;
    else
        options = static_cast<uint8_t>((options & ~1) | 2);
    m.keyOptions.store(options);
    applyKeyOptions(m);
}

void toggleTenKey0As00(MachineContext& m) {
    const uint8_t options = static_cast<uint8_t>(m.keyOptions.load() ^ 4);
    m.keyOptions.store(options);
    applyKeyOptions(m);
}

void releaseAllKeys(MachineContext& m) {
    for (auto& r : m.keyMatrix) r.store(0xFF);
    m.pendingOneShot.store(0);
}

void resetKeyboard(MachineContext& m) {
    for (auto& r : m.keyMatrix) r.store(0xFF);
    m.keyTable = standardTable();
    setKeyWatch(m, noWatchedRow, nullptr);
    m.pendingOneShot.store(0);
}

}  // namespace vexo
