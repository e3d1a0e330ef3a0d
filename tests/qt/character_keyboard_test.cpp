// KEY > Character Keyboard: host key events become the keys the machine
// types their characters with, at the typed-text pace; Backspace corrects
// (INST/DEL); the item is remembered; HELP > Keyboard says which mode is on;
// Edit > Copy Screen Text copies the screen as the machine's characters.
#include "hosts/qt/character_keyboard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSettings>

#include "hosts/qt/keyboard_help.h"
#include "hosts/qt/text_typing.h"
#include "qt_fixture.h"

namespace vexo::test {
namespace {

class QtCharacterKeyboard : public QtFixture {
protected:
    CharacterKeyboard& keys() { return host->characterKeys(); }

    void TearDown() override {
        keys().setActive(false);
        QSettings().remove(CharacterKeyboard::modeSettingsKey);
        QSettings().remove(CharacterKeyboard::holdSettingsKey);
        QtFixture::TearDown();
    }

    void key(int qtKey, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QCoreApplication::sendEvent(&window(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QCoreApplication::sendEvent(&window(), &release);
    }
    void type(const QString& text) {
        for (QChar c : text) {
            const bool upper = c.isUpper() || QString("\"?_!").contains(c);
            key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), QString(c),
                upper ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }

    // The keys down together, SHIFT first ("SHIFT+2"), "" when none.
    std::string chord() {
        std::string shift, others;
        for (int place = 0; place < machineKeyRows * 8; ++place) {
            const auto k = static_cast<MzKey>(place);
            if ((keyRow(*m, mzKeyRow(k)) & ~mzKeyMask(k)) != 0) continue;
            if (k == MzKey::shift)
                shift = "SHIFT";
            else
                others += (others.empty() ? "" : "+") + std::string(mzKeyName(k));
        }
        return shift.empty() ? others : others.empty() ? shift : shift + "+" + others;
    }

    // Lets emulated time pass a millisecond at a time while the keys are
    // typed: each chord the machine saw, in order.
    std::vector<std::string> typedChords() {
        std::vector<std::string> chords;
        std::string last;
        for (int ms = 0; ms < 100000 && keys().busy(); ++ms) {
            parts->loop().run(4000);
            const std::string now = chord();
            if (now.empty() && !last.empty()) chords.push_back(last);
            last = now;
        }
        return chords;
    }
};

TEST_F(QtCharacterKeyboard, TypedCharactersAndCorrectionsBecomeTheMachinesKeys) {
    QAction* item = window().findChild<QAction*>("characterKeyboard");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(keys().active());
    EXPECT_EQ(QSettings().value(CharacterKeyboard::modeSettingsKey).toString(), "true");

    // PRIMT, two Backspaces, NT "a?-, Backspace, _", Return.
    type("PRIMT");
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    type("NT \"a?-");
    key(Qt::Key_Backspace);
    type("_\"");
    key(Qt::Key_Return, "\r");
    const std::vector<std::string> expected = {"P",        "R", "I",        "M",       "T",       "INST/DEL",
                                               "INST/DEL", "N", "T",        "SPACE",   "SHIFT+2", "SHIFT+A",
                                               "?",        "-", "INST/DEL", "SHIFT+0", "SHIFT+2", "CR"};
    EXPECT_EQ(typedChords(), expected);

    // Kana from the host's input method type in KANA mode; the next
    // character of normal mode switches it off.
    QInputMethodEvent kana;
    kana.setCommitString(QString::fromUtf8("アイ"));
    QCoreApplication::sendEvent(&window(), &kana);
    type("A");
    EXPECT_EQ(typedChords(), (std::vector<std::string>{"KANA", "3", "E", "KANA", "A"}));
    // Alt keys stay the window's commands.
    key(Qt::Key_F1, {}, Qt::AltModifier);
    EXPECT_EQ(postedCommands(), std::vector<int>{commandPause});

    item->trigger();
    EXPECT_FALSE(keys().active());
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&window(), &backspace);
    EXPECT_EQ(chord(), "BREAK") << "by position again";
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&window(), &up);
    EXPECT_EQ(chord(), "");
}

TEST_F(QtCharacterKeyboard, TheModeAndTheKeyHoldAreRememberedAndShown) {
    QSettings().setValue(CharacterKeyboard::modeSettingsKey, "true");
    QSettings().setValue(CharacterKeyboard::holdSettingsKey, 150);
    CharacterKeyboard again(window(), host->typing(), parts->loop());
    EXPECT_TRUE(again.active());
    EXPECT_EQ(again.keyHoldMs(), 150);
    KeyboardHelp help(&window(), *m);
    EXPECT_TRUE(help.modeText().contains("Character Keyboard is on")) << help.modeText().toStdString();
    again.setActive(false);
    EXPECT_TRUE(help.modeText().contains("Keys by position")) << help.modeText().toStdString();
    // Out of the measured range, the hold is brought into it.
    again.setKeyHoldMs(5);
    EXPECT_EQ(again.keyHoldMs(), 15);
    again.setKeyHoldMs(2000);
    EXPECT_EQ(again.keyHoldMs(), 500);
}

TEST_F(QtCharacterKeyboard, CopyScreenTextPutsTheMachinesCharactersOnTheClipboard) {
    m->ioLatches->latchE8 = 0;  // 40 columns
    const uint8_t codes[] = {'A', 0x5C, 0x7E, 0xB1, 0xDE, 0x01};
    std::copy(std::begin(codes), std::end(codes), m->textVram);
    QAction* copy = window().findChild<QAction*>("copyScreenText");
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("A¥‾ｱﾞ."))) << text.left(10).toStdString();
    EXPECT_EQ(text.count('\n'), 25);
}

}  // namespace
}  // namespace vexo::test
