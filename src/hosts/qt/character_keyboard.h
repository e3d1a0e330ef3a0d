// KEY > "Character Keyboard": the host's typed characters become the keys
// the machine types them with (machine/key_chars.h), so a US or Japanese
// keyboard types what its keys say: lower case with SHIFT, "?" and "_" on
// their own keys, kana (from the host's input method or a kana layout) in
// KANA mode. Backspace and Delete are INST/DEL, Insert SHIFT + INST/DEL,
// Return CR, Escape and Pause BREAK, Home CLR/HOME, Tab TAB, the arrows and
// F1-F10 the machine's. Keys go through the machine loop's key typer at the
// typed-text pace, in emulated time; with the item off the key table maps keys by position
// (what games need). KEY > "Typed Key Hold" sets how long typed keys are
// held (pasted text too). Both are remembered. UI thread only.
#pragma once

#include <QObject>
#include <QString>

#include "hosts/qt/main_window.h"
#include "session/char_steps.h"
#include "session/emulation_loop.h"
#include "session/key_typer.h"

class QAction;

namespace vexo {

class TextTyping;

class CharacterKeyboard : public QObject, public KeyInterceptor {
public:
    static constexpr const char* modeSettingsKey = "keys/characterKeyboard";
    static constexpr const char* holdSettingsKey = "keys/typedKeyHoldMs";
    static constexpr int holdChoicesMs[] = {15, 30, 50, 80, 150, 300};

    // loop: the machine's loop, whose typer types the keys.
    CharacterKeyboard(MainWindow& window, TextTyping& typing, EmulationLoop& loop);

    bool active() const { return active_; }
    void setActive(bool on);
    // The hold of typed keys (15-500 ms), here and for typed text.
    void setKeyHoldMs(int ms);
    int keyHoldMs() const { return holdMs_; }

    bool keyEvent(QKeyEvent* event, bool released) override;
    void committedText(const QString& text) override;

    bool busy() const { return keys.busy(); }

private:
    void type(std::vector<KeyStep> steps);

    MainWindow& window;
    TextTyping& typing;
    KeyTyper& keys;
    CharSteps chars;
    QAction* modeItem = nullptr;
    std::vector<QAction*> holdItems;
    bool active_ = false;
    int holdMs_ = 80;
};

}  // namespace vexo
