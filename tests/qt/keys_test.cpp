// Host keys: the Qt key table, and key events on the main window reaching the
// key matrix as presses, repeats and releases, Alt-held keys as commands, and
// keys held when the window loses the keyboard (focus, a dialog) let go.
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <atomic>
#include <thread>

#include "hosts/qt/key_map.h"
#include "machine/machine_context.h"
#include "qt_fixture.h"
#include "session/alt_keys.h"

namespace vexo::test {
namespace {

TEST(QtKeyMap, QtKeysBecomePcKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        PcKey pc;
        bool extended;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, PcKey::a, false},
        {Qt::Key_Z, Qt::ShiftModifier, PcKey::z, false},
        {Qt::Key_0, Qt::NoModifier, PcKey::digit0, false},
        {Qt::Key_Exclam, Qt::ShiftModifier, PcKey::digit1, false},
        {Qt::Key_ParenRight, Qt::ShiftModifier, PcKey::digit0, false},
        {Qt::Key_0, Qt::KeypadModifier, PcKey::pad0, false},
        {Qt::Key_9, Qt::KeypadModifier, PcKey::pad9, false},
        {Qt::Key_Plus, Qt::KeypadModifier, PcKey::padPlus, false},
        {Qt::Key_Plus, Qt::ShiftModifier, PcKey::equals, false},
        {Qt::Key_Minus, Qt::KeypadModifier, PcKey::padMinus, false},
        {Qt::Key_Minus, Qt::NoModifier, PcKey::minus, false},
        {Qt::Key_Period, Qt::KeypadModifier, PcKey::padPoint, false},
        {Qt::Key_Enter, Qt::KeypadModifier, PcKey::enter, true},
        {Qt::Key_Return, Qt::NoModifier, PcKey::enter, false},
        {Qt::Key_Up, Qt::NoModifier, PcKey::up, true},
        {Qt::Key_Up, Qt::KeypadModifier, PcKey::up, false},
        {Qt::Key_F1, Qt::NoModifier, PcKey::f1, false},
        {Qt::Key_F10, Qt::NoModifier, PcKey::f10, false},
        {Qt::Key_F12, Qt::AltModifier, PcKey::f12, false},
        {Qt::Key_Shift, Qt::ShiftModifier, PcKey::shift, false},
        {Qt::Key_Control, Qt::NoModifier, PcKey::ctrl, false},
        {Qt::Key_Alt, Qt::AltModifier, PcKey::alt, false},
        {Qt::Key_Backspace, Qt::NoModifier, PcKey::backspace, false},
        {Qt::Key_Pause, Qt::NoModifier, PcKey::pause, false},
        {Qt::Key_Slash, Qt::NoModifier, PcKey::slash, false},
        {Qt::Key_Question, Qt::ShiftModifier, PcKey::slash, false},
        {Qt::Key_Apostrophe, Qt::NoModifier, PcKey::quote, false},
        {Qt::Key_Muhenkan, Qt::NoModifier, PcKey::noConvert, false},
        {Qt::Key_Eisu_toggle, Qt::NoModifier, PcKey::eisu, false},
        {Qt::Key_Escape, Qt::NoModifier, PcKey::escape, false},
        {Qt::Key_MediaPlay, Qt::NoModifier, PcKey::none, false},
    };
    for (const Case& c : cases) {
        const HostKey k = hostKeyFor(c.key, c.modifiers);
        EXPECT_EQ(k.key, c.pc) << std::hex << c.key;
        EXPECT_EQ(k.extended, c.extended) << std::hex << c.key;
    }
}

class QtKeys : public QtFixture {
protected:
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
        QCoreApplication::sendEvent(&window(), &e);
    }
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent e(QEvent::KeyRelease, key, mods, QString(), repeat);
        QCoreApplication::sendEvent(&window(), &e);
    }
};

TEST_F(QtKeys, PressRepeatAndReleaseReachTheMatrix) {
    press(Qt::Key_A);
    EXPECT_EQ(keyRow(*m, 4), 0xFD);
    press(Qt::Key_B);
    press(Qt::Key_A, Qt::NoModifier, true);  // auto-repeat, with its release before it
    release(Qt::Key_A, Qt::NoModifier, true);
    EXPECT_EQ(keyRow(*m, 4), 0xF9);
    release(Qt::Key_A);
    EXPECT_EQ(keyRow(*m, 4), 0xFB);  // B still down
    release(Qt::Key_B);
    EXPECT_EQ(keyRow(*m, 4), 0xFF);

    // Shift+1 arrives as "!" and is released as "1" after Shift went up.
    press(Qt::Key_Shift, Qt::ShiftModifier);
    press(Qt::Key_Exclam, Qt::ShiftModifier);
    EXPECT_EQ(keyRow(*m, 11), 0xFB);
    EXPECT_EQ(keyRow(*m, 8), 0xFD);
    release(Qt::Key_Shift);
    release(Qt::Key_1);
    EXPECT_EQ(keyRow(*m, 8), 0xFF);
    EXPECT_EQ(keyRow(*m, 11), 0xFF);

    // The numeric pad is told apart by the keypad modifier.
    press(Qt::Key_8, Qt::KeypadModifier);
    EXPECT_EQ(keyRow(*m, 1), 0xFB);
    EXPECT_EQ(keyRow(*m, 8), 0xFF);
    release(Qt::Key_8, Qt::KeypadModifier);
    EXPECT_EQ(keyRow(*m, 1), 0xFF);

    // F10 is a key of the machine and does not open the menu bar.
    press(Qt::Key_F10);
    EXPECT_EQ(keyRow(*m, 1), 0xFD);
    release(Qt::Key_F10);
    EXPECT_EQ(window().menuBar()->activeAction(), nullptr);
}

TEST_F(QtKeys, KeysWithAltHeldAreCommandsNotMatrixKeys) {
    press(Qt::Key_Alt, Qt::AltModifier);
    release(Qt::Key_Alt);
    EXPECT_EQ(window().menuBar()->activeAction(), nullptr);  // Alt alone leaves the menu bar alone
    EXPECT_NE(QApplication::focusWidget(), window().menuBar());

    press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(keyRow(*m, 4), 0xFF);
    press(Qt::Key_F1, Qt::AltModifier);
    EXPECT_EQ(postedCommands(), std::vector<int>{commandPause});
    EXPECT_EQ(keyRow(*m, 0), 0xFF);
    press(Qt::Key_F1, Qt::AltModifier, true);  // auto-repeat does nothing
    press(Qt::Key_F12, Qt::AltModifier, true);
    EXPECT_TRUE(postedCommands().empty());
    release(Qt::Key_F1, Qt::AltModifier);
    press(Qt::Key_F12, Qt::AltModifier);
    EXPECT_EQ(postedCommands(), std::vector<int>{commandResetSwitch});

    // A key released while Alt is held stays pressed in the matrix.
    press(Qt::Key_C);
    release(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(keyRow(*m, 4), 0xF7);
    press(Qt::Key_C);
    release(Qt::Key_C);
    EXPECT_EQ(keyRow(*m, 4), 0xFF);

    // The keypad's Enter with Alt is an extended key: no full screen. The main Enter toggles it.
    press(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_FALSE(fullScreenActive(session()));
    press(Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(fullScreenActive(session()));
    EXPECT_TRUE(window().isFullScreen());
    release(Qt::Key_Return, Qt::AltModifier);
    press(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(fullScreenActive(session()));
    EXPECT_FALSE(window().isFullScreen());
}

TEST_F(QtKeys, KeysHeldWhenTheWindowLosesTheKeyboardAreReleased) {
    struct Case {
        const char* name;
        QEvent::Type type;
    };
    const Case cases[] = {{"deactivation", QEvent::WindowDeactivate}, {"focus out", QEvent::FocusOut}};
    for (const Case& c : cases) {
        press(Qt::Key_D);
        press(Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(keyRow(*m, 4), 0xEF);
        if (c.type == QEvent::FocusOut) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&window(), &out);
        } else {
            QEvent deactivate(c.type);
            QCoreApplication::sendEvent(&window(), &deactivate);
        }
        // The releases will go elsewhere: nothing stays held in the machine.
        EXPECT_EQ(keyRow(*m, 4), 0xFF) << c.name;
        EXPECT_EQ(keyRow(*m, 11), 0xFF) << c.name;
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window(), &activate);
        EXPECT_TRUE(session().keysToMachine.load());
        // The held key's late repeat and release change nothing; its next press is a press again.
        press(Qt::Key_D, Qt::NoModifier, true);
        release(Qt::Key_D);
        release(Qt::Key_Shift);
        EXPECT_EQ(keyRow(*m, 4), 0xFF) << c.name;
        press(Qt::Key_D);
        EXPECT_EQ(keyRow(*m, 4), 0xEF) << c.name;
        release(Qt::Key_D);
        EXPECT_EQ(keyRow(*m, 4), 0xFF) << c.name;
    }
}

// The 1 key chooses drive 1 in the boot menu, whose thread then opens the
// file dialog while the key is still down: the key is let go in the machine,
// and its repeats and release do not reach the dialog.
TEST_F(QtKeys, TheKeyThatOpensADialogNeitherTypesIntoItNorStaysHeld) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    QCoreApplication::sendEvent(&window(), &down);
    ASSERT_EQ(keyRow(*m, 8), 0xFD);
    uint8_t rowInDialog = 0;
    QString typed = "not seen";
    whenModalOpens([&](QWidget* d) {
        rowInDialog = keyRow(*m, 8);
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) name = d->findChild<QLineEdit*>();
        if (name != nullptr) {
            name->setFocus();
            for (int i = 0; i < 3; ++i) {  // the held key repeats into the dialog, then is let go
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1", true);
                QCoreApplication::sendEvent(name, &repeat);
            }
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1");
            QCoreApplication::sendEvent(name, &up);
            typed = name->text();
            // A new press after the release types as usual.
            QKeyEvent again(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
            QCoreApplication::sendEvent(name, &again);
            if (name->text() != typed + "2") typed = "a later key was swallowed";
        }
        static_cast<QDialog*>(d)->reject();
    });
    std::atomic<bool> done{false};
    std::thread boot([&] {
        host->openFileDialog("Disk Image File", {{"D88", "*.d88"}}, "d88");
        done.store(true);
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    boot.join();
    EXPECT_EQ(rowInDialog, 0xFF);
    EXPECT_EQ(typed.toStdString(), "");
    EXPECT_EQ(keyRow(*m, 8), 0xFF);
    press(Qt::Key_1);  // the window takes the key again
    EXPECT_EQ(keyRow(*m, 8), 0xFD);
    release(Qt::Key_1);
    EXPECT_EQ(keyRow(*m, 8), 0xFF);
}

}  // namespace
}  // namespace vexo::test
