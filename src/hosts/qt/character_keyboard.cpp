#include "hosts/qt/character_keyboard.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <algorithm>

#include "formats/host_text.h"
#include "hosts/qt/language.h"
#include "hosts/qt/text_typing.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

struct SpecialKey {
    int qtKey;
    MzKey key;
};

// Keys that type no character: the machine's key of the same use.
constexpr SpecialKey specialKeys[] = {
    {Qt::Key_Backspace, MzKey::instDel},
    {Qt::Key_Delete, MzKey::instDel},
    {Qt::Key_Escape, MzKey::breakKey},
    {Qt::Key_Pause, MzKey::breakKey},
    {Qt::Key_Home, MzKey::clrHome},
    {Qt::Key_Tab, MzKey::tab},
    {Qt::Key_Backtab, MzKey::tab},
    {Qt::Key_Up, MzKey::up},
    {Qt::Key_Down, MzKey::down},
    {Qt::Key_Left, MzKey::left},
    {Qt::Key_Right, MzKey::right},
    {Qt::Key_F1, MzKey::f1},
    {Qt::Key_F2, MzKey::f2},
    {Qt::Key_F3, MzKey::f3},
    {Qt::Key_F4, MzKey::f4},
    {Qt::Key_F5, MzKey::f5},
    {Qt::Key_F6, MzKey::f6},
    {Qt::Key_F7, MzKey::f7},
    {Qt::Key_F8, MzKey::f8},
    {Qt::Key_F9, MzKey::f9},
    {Qt::Key_F10, MzKey::f10},
};

}  // namespace

CharacterKeyboard::CharacterKeyboard(MainWindow& w, TextTyping& t, EmulationLoop& loop)
    : QObject(&w), window(w), typing(t), keys(loop.typer()) {
    if (QMenu* keyMenu = window.popupAt("KEY")) {
        keyMenu->addSeparator();
        modeItem = keyMenu->addAction(tx("Character Keyboard"));
        modeItem->setObjectName("characterKeyboard");
        modeItem->setCheckable(true);
        connect(modeItem, &QAction::triggered, this, [this](bool on) {
            setActive(on);
            QSettings().setValue(modeSettingsKey, on ? "true" : "false");
        });
        QMenu* hold = keyMenu->addMenu(tx("Typed Key Hold"));
        hold->setObjectName("typedKeyHold");
        auto* group = new QActionGroup(hold);
        for (int ms : holdChoicesMs) {
            QAction* item = hold->addAction(tx("%1 ms").arg(ms));
            item->setCheckable(true);
            item->setData(ms);
            group->addAction(item);
            holdItems.push_back(item);
            connect(item, &QAction::triggered, this, [this, ms] {
                setKeyHoldMs(ms);
                QSettings().setValue(holdSettingsKey, ms);
            });
        }
    }
    QSettings settings;
    bool ok = false;
    const int ms = settings.value(holdSettingsKey).toInt(&ok);
    setKeyHoldMs(ok ? ms : static_cast<int>(defaultKeyHold * 1000));
    setActive(settings.value(modeSettingsKey).toString() == "true");
}

void CharacterKeyboard::setActive(bool on) {
    if (on == active_) {
        if (modeItem) modeItem->setChecked(on);
        return;
    }
    active_ = on;
    if (modeItem) modeItem->setChecked(on);
    window.releaseHeldKeys();
    if (!on) {
        // A mode the characters switched on is switched off again.
        std::vector<KeyStep> steps;
        chars.finish(steps);
        type(steps);
    }
    window.setKeyInterceptor(on ? this : nullptr);
}

void CharacterKeyboard::setKeyHoldMs(int ms) {
    holdMs_ = std::clamp(ms, static_cast<int>(minKeyHold * 1000), static_cast<int>(maxKeyHold * 1000));
    // Typed keys and typed text share the machine loop's typer.
    typing.setKeyTiming(holdMs_ / 1000.0, defaultKeyGap);
    for (QAction* item : holdItems) item->setChecked(item->data().toInt() == holdMs_);
}

void CharacterKeyboard::type(std::vector<KeyStep> steps) {
    if (steps.empty()) return;
    keys.append(steps);
}

bool CharacterKeyboard::keyEvent(QKeyEvent* e, bool released) {
    // The typer presses and lets go of the machine's keys itself: releases,
    // and keys that type nothing (SHIFT, Ctrl combinations), end here.
    if (released) return true;
    std::vector<KeyStep> steps;
    const int qtKey = e->key();
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        chars.lineEnd(steps);
        type(steps);
        return true;
    }
    for (const SpecialKey& k : specialKeys) {
        if (k.qtKey != qtKey) continue;
        // SHIFT as the host's: CLR, INST, the function keys' second use.
        std::vector<MzKey> pressed = shift ? std::vector<MzKey>{MzKey::shift, k.key} : std::vector<MzKey>{k.key};
        chars.pressed(pressed);
        steps.push_back(keysStep(pressed));
        type(steps);
        return true;
    }
    if (qtKey == Qt::Key_Insert) {
        steps.push_back(keysStep({MzKey::shift, MzKey::instDel}));
        type(steps);
        return true;
    }
    if (e->modifiers().testFlag(Qt::ControlModifier)) return true;
    committedText(e->text());
    return true;
}

void CharacterKeyboard::committedText(const QString& text) {
    const MachineText machineText = machineTextFromHost(text.toStdString());
    std::vector<KeyStep> steps;
    for (char code : machineText.codes) {
        if (code == '\n')
            chars.lineEnd(steps);
        else
            chars.type(static_cast<uint8_t>(code), steps);
    }
    type(steps);
}

}  // namespace vexo
