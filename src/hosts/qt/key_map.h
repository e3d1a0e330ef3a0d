// Qt key events as the PC keys the key table is indexed by (host/key_event.h).
//
// On X11 a key event's native virtual key is an X keysym, so the PC key comes
// from Qt::Key plus the keypad modifier, in one table. Shifted symbols of a US
// layout map to their unshifted key ("!" is the 1 key), so a key released
// after Shift was let go still matches its press.
#pragma once

#include <Qt>
#include <cstdint>
#include <map>

#include "host/key_event.h"

namespace vexo {

struct HostKey {
    PcKey key = PcKey::none;  // none: the key has no PC key
    bool extended = false;    // a key of the extended block (keypad Enter, arrows, navigation block)
};

// The user's own keys, looked at before the table: a host key (its Qt key,
// keypadKeyFlag added for a key of the numeric pad) and the PC key it gives
// (stored by its number). The defaults give MZ TAB a key that keyboards without Muhenkan
// have (End). UI thread only.
inline constexpr int keypadKeyFlag = 0x40000000;
using UserKeyMap = std::map<int, PcKey>;
UserKeyMap defaultUserKeyMap();
void setUserKeyMap(UserKeyMap map);
const UserKeyMap& userKeyMap();
// A host key's code in the user map.
int userKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

HostKey hostKeyFor(int qtKey, Qt::KeyboardModifiers modifiers);

// The Qt key that gives a PC key, the unshifted one first (0: none); keypad
// is set when it is a key of the numeric pad.
int qtKeyFor(PcKey key, bool& keypad);

}  // namespace vexo
