// HELP "Keyboard…": the emulated keyboard drawn key by key, each key with the
// host keys that press it. The host keys come from the key table as it stands,
// so the KEY menu's cursor-key and keypad options show as soon as they change.
// A line under the heading says which keyboard mode is on: keys by position
// (as drawn) or KEY > "Character Keyboard" (the host's characters).
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

#include "host/key_event.h"
#include "machine/mz_keys.h"

namespace vexo {

struct MachineContext;

// One key of the emulated keyboard: its caption, the key and its place in the
// drawing (in key widths from the top left).
struct EmulatedKey {
    const char* caption;
    MzKey key;
    float x, y, width;
};
extern const std::array<EmulatedKey, 86> emulatedKeyboard;

// The names of the host keys that press the key in m's key table ("Num 8", "F1").
QStringList hostKeysFor(const MachineContext& m, MzKey key);
// The name of a host key of the user's key map ("End", "Num 5").
QString userKeyName(int code);
// The name of a PC key as the desktop names it ("" when it has no Qt key).
QString hostKeyName(PcKey key);

class KeyboardHelp : public QWidget {
public:
    // m: the machine whose keyboard and key table are drawn.
    KeyboardHelp(QWidget* parent, const MachineContext& m);

    // The line above the drawing: the machine and the KEY menu option in force.
    QString heading() const;
    // The line that says how host keys reach the machine now.
    QString modeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    const MachineContext& m;
    int refreshTimer = 0;
};

}  // namespace vexo
