// HELP "Keyboard…": the emulated keyboard drawn key by key, each key with the
// host keys that press it. The host keys come from the key table as it stands,
// so the KEY menu's cursor-key and keypad options show as soon as they change.
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

namespace vexo {

// One key of the emulated keyboard: its caption, its place in the key matrix
// and its place in the drawing (in key widths from the top left).
struct EmulatedKey {
    const char* caption;
    uint8_t row, bit;
    float x, y, width;
};
extern const std::array<EmulatedKey, 86> emulatedKeyboard;

// The names of the host keys that press the key at row, bit ("Num 8", "F1").
QStringList hostKeysFor(uint8_t row, uint8_t bit);
// The name of a host key of the user's key map ("End", "Num 5").
QString userKeyName(int code);
// The name of a host virtual-key code as the desktop names it ("" when it has no Qt key).
QString hostKeyName(uint8_t virtualKey);

class KeyboardHelp : public QWidget {
public:
    explicit KeyboardHelp(QWidget* parent);

    // The line above the drawing: the machine and the KEY menu option in force.
    QString heading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int refreshTimer = 0;
};

}  // namespace vexo
