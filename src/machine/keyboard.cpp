/*
 * Translates the host's key events into the machine's key matrix, where a 0 bit is a key held
 * down. keyEvent looks the PC key up in the machine's keyTable, and the entry found there names
 * the row and mask to change. The KEY menu's options work by rewriting a few entries of that
 * table, so event handling does not know about them. A watcher can be told of presses in one row,
 * and one PC key that arrives only as repeats is kept as pending until the next event. keyRow
 * gives the machine's side its view of the matrix.
 */
#include "machine/keyboard.h"

#include "host/platform.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

struct KeyPlace {
    PcKey pc;
    MzKey mz;
};

// The machine's keys by PC key. Several PC keys may share a machine key. The
// symbols sit where a JIS keyboard prints them (the US ";" key is ":", "=" is
// ";", "`" is "@", "'" is "^").
constexpr KeyPlace standardKeys[] = {
    {PcKey::f1, MzKey::f1},
    {PcKey::f2, MzKey::f2},
    {PcKey::f3, MzKey::f3},
    {PcKey::f4, MzKey::f4},
    {PcKey::f5, MzKey::f5},
    {PcKey::f6, MzKey::f6},
    {PcKey::f7, MzKey::f7},
    {PcKey::f8, MzKey::f8},
    {PcKey::f9, MzKey::f9},
    {PcKey::f10, MzKey::f10},
    // The pad's [00] is reached only through the KEY menu's options.
    {PcKey::pad0, MzKey::pad0},
    {PcKey::pad1, MzKey::pad1},
    {PcKey::pad2, MzKey::pad2},
    {PcKey::pad3, MzKey::pad3},
    {PcKey::pad4, MzKey::pad4},
    {PcKey::pad5, MzKey::pad5},
    {PcKey::pad6, MzKey::pad6},
    {PcKey::pad7, MzKey::pad7},
    {PcKey::pad8, MzKey::pad8},
    {PcKey::pad9, MzKey::pad9},
    {PcKey::padPoint, MzKey::padPoint},
    {PcKey::padPlus, MzKey::padPlus},
    {PcKey::padMinus, MzKey::padMinus},
    {PcKey::noConvert, MzKey::tab},
    {PcKey::space, MzKey::space},
    {PcKey::enter, MzKey::cr},
    {PcKey::up, MzKey::up},
    {PcKey::down, MzKey::down},
    {PcKey::left, MzKey::left},
    {PcKey::right, MzKey::right},
    {PcKey::backspace, MzKey::breakKey},
    {PcKey::pause, MzKey::breakKey},
    {PcKey::a, MzKey::a},
    {PcKey::b, MzKey::b},
    {PcKey::c, MzKey::c},
    {PcKey::d, MzKey::d},
    {PcKey::e, MzKey::e},
    {PcKey::f, MzKey::f},
    {PcKey::g, MzKey::g},
    {PcKey::h, MzKey::h},
    {PcKey::i, MzKey::i},
    {PcKey::j, MzKey::j},
    {PcKey::k, MzKey::k},
    {PcKey::l, MzKey::l},
    {PcKey::m, MzKey::m},
    {PcKey::n, MzKey::n},
    {PcKey::o, MzKey::o},
    {PcKey::p, MzKey::p},
    {PcKey::q, MzKey::q},
    {PcKey::r, MzKey::r},
    {PcKey::s, MzKey::s},
    {PcKey::t, MzKey::t},
    {PcKey::u, MzKey::u},
    {PcKey::v, MzKey::v},
    {PcKey::w, MzKey::w},
    {PcKey::x, MzKey::x},
    {PcKey::y, MzKey::y},
    {PcKey::z, MzKey::z},
    {PcKey::digit0, MzKey::digit0},
    {PcKey::digit1, MzKey::digit1},
    {PcKey::digit2, MzKey::digit2},
    {PcKey::digit3, MzKey::digit3},
    {PcKey::digit4, MzKey::digit4},
    {PcKey::digit5, MzKey::digit5},
    {PcKey::digit6, MzKey::digit6},
    {PcKey::digit7, MzKey::digit7},
    {PcKey::digit8, MzKey::digit8},
    {PcKey::digit9, MzKey::digit9},
    {PcKey::slash, MzKey::slash},
    {PcKey::quote, MzKey::caret},
    {PcKey::backslash, MzKey::backslash},
    {PcKey::backslash102, MzKey::question},
    {PcKey::period, MzKey::period},
    {PcKey::comma, MzKey::comma},
    {PcKey::semicolon, MzKey::colon},
    {PcKey::equals, MzKey::semicolon},
    {PcKey::minus, MzKey::minus},
    {PcKey::backquote, MzKey::at},
    {PcKey::leftBracket, MzKey::leftBracket},
    {PcKey::rightBracket, MzKey::rightBracket},
    {PcKey::home, MzKey::clrHome},
    {PcKey::insert, MzKey::instDel},
    {PcKey::del, MzKey::instDel},
    {PcKey::tab, MzKey::grph},
    {PcKey::ctrl, MzKey::grph},
    {PcKey::pageDown, MzKey::grph},
    {PcKey::capsLock, MzKey::sftLock},
    {PcKey::escape, MzKey::sftLock},
    {PcKey::pageUp, MzKey::sftLock},
    {PcKey::eisu, MzKey::sftLock},
    {PcKey::shift, MzKey::shift},
    {PcKey::scrollLock, MzKey::kana},
};

// The one-shot key: the host sends it only as repeats (keyEvent).
constexpr PcKey oneShotKey = PcKey::eisu;

// The machine keys the KEY menu's options give the PC's cursor keys.
struct CursorSet {
    MzKey left, up, right, down;
};
constexpr CursorSet cursorStandard{MzKey::left, MzKey::up, MzKey::right, MzKey::down};
constexpr CursorSet cursorAs2468{MzKey::pad4, MzKey::pad8, MzKey::pad6, MzKey::pad2};
constexpr CursorSet cursorAs00135{MzKey::pad1, MzKey::pad5, MzKey::pad3, MzKey::pad00};

// PC keys missing from standardKeys keep a default KeyEntry.
std::array<KeyEntry, 256> standardTable() {
    std::array<KeyEntry, 256> table{};
    for (const KeyPlace& k : standardKeys) table[static_cast<uint8_t>(k.pc)] = keyEntryFor(k.pc, k.mz);
    return table;
}

void setEntry(MachineContext& m, PcKey pc, MzKey key) { m.keyTable[static_cast<uint8_t>(pc)] = keyEntryFor(pc, key); }

// Holds down the keys of mask's zero bits in the row (the matrix is active low).
void holdBits(MachineContext& m, uint8_t row, uint8_t mask) {
    // An atomic AND changes only this key's bit, so changes to other keys of the row made at the
    // same time are not lost. Mask FB hex, for example, clears bit 2.
    m.keyMatrix[row].fetch_and(mask, std::memory_order_relaxed);
}
// A press: held down, and a press in the watched row tells the watcher.
void pressBits(MachineContext& m, uint8_t row, uint8_t mask) {
    holdBits(m, row, mask);
    const KeyWatchCallback cb = m.watchCallback.load();
    // The watcher gets the mask inverted, with pressed keys as 1 bits: mask FB is reported as 04.
    if (cb && row == m.watchedRow.load()) cb(m, static_cast<uint8_t>(~mask));
}
void releaseBits(MachineContext& m, uint8_t row, uint8_t mask) {
    // The reverse of holdBits: mask FB is inverted to 04, and the OR sets bit 2 again. The watcher
    // is not told of releases.
    m.keyMatrix[row].fetch_or(static_cast<uint8_t>(~mask), std::memory_order_relaxed);
}
void releaseEntry(MachineContext& m, const KeyEntry& e) { releaseBits(m, e.row, e.mask); }

}  // namespace

std::array<KeyEntry, 256> standardKeyTable() { return standardTable(); }

KeyEntry keyEntryFor(PcKey pc, MzKey key) {
    KeyEntry e;
    e.keyCode = static_cast<uint8_t>(pc);
    e.row = mzKeyRow(key);
    e.mask = mzKeyMask(key);
    return e;
}

// Compares the place in the matrix, not the PC key, so the entries of Tab and Ctrl both count as
// pressing GRPH.
bool entryPresses(const KeyEntry& entry, MzKey key) {
    return entry.row == mzKeyRow(key) && entry.mask == mzKeyMask(key);
}

// Works on the matrix directly, without keyTable or the pending one-shot key. A press made here
// still reaches the watcher.
void setMzKey(MachineContext& m, MzKey key, bool down) {
    if (down)
        pressBits(m, mzKeyRow(key), mzKeyMask(key));
    else
        releaseBits(m, mzKeyRow(key), mzKeyMask(key));
}

// The row number wraps at 16, so 17 reads row 1 and the index stays in range.
uint8_t keyRow(const MachineContext& m, int row) { return m.keyMatrix[row & 15].load(std::memory_order_relaxed); }

// Returns true only when the event has just put the one-shot key down; every other path returns
// false.
bool keyEvent(MachineContext& m, const HostKeyEvent& event) {
    const uint8_t pc = static_cast<uint8_t>(event.key);
    // The entry's row and mask: a PC key the table leaves unmapped has row 15
    // and presses nothing there, though a watch of row 15 still sees it.
    const KeyEntry e = m.keyTable[pc];
    // Keys with Alt held are the session's commands, not the machine's keys.
    if (!event.alt) {
        switch (event.action) {
            case KeyAction::press:
                pressBits(m, e.row, e.mask);
                break;
            case KeyAction::repeat:
                // The one-shot key arrives only as repeats: each event toggles
                // it, and any other event releases it.
                if (event.key == oneShotKey) {
                    // Second repeat in a row: the key is let go and the pending mark cleared. The
                    // first repeat took the path below.
                    if (m.pendingOneShot.load() == pc) {
                        m.pendingOneShot.store(0);
                        releaseEntry(m, e);
                        return false;
                    }
                    // 0 in pendingOneShot means none, so the PC key code serves as the mark. The
                    // return skips the release at the end of the function, which would undo the
                    // hold at once. holdBits is used, so the watcher does not see this press.
                    m.pendingOneShot.store(pc);
                    holdBits(m, e.row, e.mask);
                    return true;
                }
                // Other keys are already down from their press, so a repeat changes nothing in the
                // matrix for them.
                break;
            case KeyAction::release:
                releaseEntry(m, e);
                break;
        }
    }
    // Runs after the new key has been handled, so on a press both keys are down together for a
    // moment before the one-shot key goes up. It also runs for events with Alt held. The exchange
    // reads and clears in one step, so a pending key is released once.
    if (const uint8_t pending = m.pendingOneShot.exchange(0)) releaseEntry(m, m.keyTable[pending]);
    return false;
}

// A null callback turns the watch off, because pressBits tests it before comparing rows.
void setKeyWatch(MachineContext& m, uint8_t row, KeyWatchCallback callback) {
    m.watchCallback.store(callback);
    m.watchedRow.store(row);
}

void applyKeyOptions(MachineContext& m) {
    const uint8_t options = m.keyOptions.load();
    // Bit 1 is tested first and would win if bits 1 and 2 were both set; the two toggles below
    // keep them from being set together.
    const CursorSet& c = (options & 1) ? cursorAs2468 : (options & 2) ? cursorAs00135 : cursorStandard;
    setEntry(m, PcKey::left, c.left);
    setEntry(m, PcKey::up, c.up);
    setEntry(m, PcKey::right, c.right);
    setEntry(m, PcKey::down, c.down);
    // Bit 4 is independent of the cursor choice. Both outcomes write the entry, so clearing an
    // option restores the standard key.
    setEntry(m, PcKey::pad0, (options & 4) ? MzKey::pad00 : MzKey::pad0);
}

// Switching this set on drops the other one: options 6 become (6 & ~2) | 1 = 5, and the bit for
// the pad's 0 key survives.
void toggleCursorAs2468(MachineContext& m) {
    uint8_t options = m.keyOptions.load();
    if (options & 1)
        options &= ~1;
    else
        options = static_cast<uint8_t>((options & ~2) | 1);
    m.keyOptions.store(options);
    applyKeyOptions(m);
}

// The mirror image of toggleCursorAs2468: options 5 become 6.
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

// Clears the pending mark along with the matrix, or the next event would release a key that is
// already up. The table and the watch stay as they are.
void releaseAllKeys(MachineContext& m) {
    for (auto& r : m.keyMatrix) r.store(0xFF);
    m.pendingOneShot.store(0);
}

void resetKeyboard(MachineContext& m) {
    for (auto& r : m.keyMatrix) r.store(0xFF);
    // keyOptions is not touched here, so the table holds the standard keys until applyKeyOptions
    // is called again.
    m.keyTable = standardTable();
    setKeyWatch(m, noWatchedRow, nullptr);
    m.pendingOneShot.store(0);
}

}  // namespace vexo
