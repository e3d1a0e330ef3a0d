/*
 * Turns a key's matrix position into its printed name through a table indexed by row and bit.
 */
#include "machine/mz_keys.h"

namespace vexo {

namespace {

// Rows 0-11 of the matrix, bit 0 first; "" where no key is.
constexpr const char* keyNames[12][8] = {
    {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"},
    {"F9", "F10", "pad 8", "pad 9", "pad 00", "pad .", "pad +", "pad -"},
    {"pad 0", "pad 1", "pad 2", "pad 3", "pad 4", "pad 5", "pad 6", "pad 7"},
    {"TAB", "SPACE", "CR", "UP", "DOWN", "LEFT", "RIGHT", "BREAK"},
    {"/", "A", "B", "C", "D", "E", "F", "G"},
    {"H", "I", "J", "K", "L", "M", "N", "O"},
    {"P", "Q", "R", "S", "T", "U", "V", "W"},
    {"X", "Y", "Z", "^", "\\", "?", ".", ","},
    {"0", "1", "2", "3", "4", "5", "6", "7"},
    {"8", "9", ":", ";", "-", "@", "[", ""},
    {"]", "", "CLR/HOME", "INST/DEL", "", "", "", ""},
    {"GRPH", "SFT LOCK", "SHIFT", "KANA", "", "", "", ""},
};

}  // namespace

const char* mzKeyName(MzKey key) {
    // Value 26 gives row 3, bit 2: "CR". A key value can reach 255, which is row 31, so the row is
    // checked before it indexes the table; the bit is at most 7.
    const int row = mzKeyRow(key);
    return row < 12 ? keyNames[row][mzKeyBit(key)] : "";
}

}  // namespace vexo
