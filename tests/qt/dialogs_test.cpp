// The five dialogs as the user drives them: controls, ranges, and what OK and
// CANCEL leave in the settings; message boxes asked from another thread.
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <thread>

#include "qt_fixture.h"
#include "session/dialog_models.h"

namespace vexo::test {
namespace {

// Looks the widget up by type and object name through the whole tree under the dialog, so a right
// name on another widget type counts as missing. EXPECT_NE records the failure and still lets null
// be returned; ASSERT_NE would not compile in a function that returns a value.
template <typename T>
T* control(QWidget* dialog, const char* name) {
    T* c = dialog->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// A missing button has already been reported by control, so nothing more happens here.
// QPushButton's click runs its handlers before it returns, and a disabled button ignores it.
void click(QWidget* dialog, const char* name) {
    if (auto* b = control<QPushButton>(dialog, name)) b->click();
}

using QtDialogs = QtFixture;

// Each case starts at 4000 kHz, shown as 4 MHz, then types a value and leaves by the given button.
// OK stores the value times 1000; CANCEL must leave 4000.
TEST_F(QtDialogs, ClockOkSetsTheClockAndCancelKeepsIt) {
    struct Case {
        int mhz;
        const char* button;
        int32_t expectedKhz;
    };
    // Zero lies inside the spin box's range yet is stored as 1000 kHz, so the floor of 1 MHz is
    // applied after the edit and not by the control.
    const Case cases[] = {
        {8, "okButton", 8000}, {0, "okButton", 1000}, {12, "cancelButton", 4000}, {100, "okButton", 100000}};
    for (const Case& c : cases) {
        m->cpuClockKhz.store(4000);
        std::string title;
        // -1 matches none of the expected numbers, so the checks fail if the dialog never opened.
        int low = -1, high = -1, shown = -1;
        // The steps are registered before the command because the dialog opens, is worked and
        // closes inside runCommand. They end with a button press, which closes the dialog.
        whenModalOpens([&](QWidget* d) {
            title = d->windowTitle().toStdString();
            auto* spin = control<QSpinBox>(d, "clockEdit");
            low = spin->minimum();
            high = spin->maximum();
            shown = spin->value();
            spin->setValue(c.mhz);
            click(d, c.button);
        });
        runCommand(session(), commandClock);
        EXPECT_EQ(title, "Z80CPU Clock Setting");
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 100);
        EXPECT_EQ(shown, 4);
        EXPECT_EQ(m->cpuClockKhz.load(), c.expectedKhz) << c.mhz << " " << c.button;
        // Either button must release the session: no dialog marked open, and keys going to the
        // machine again.
        EXPECT_EQ(session().modalDialogOpen.load(), 0u);
        EXPECT_TRUE(session().keysToMachine.load());
    }
}

// Checks three things apart: the values shown on opening, the values shown after the sliders move,
// and the settings left once the dialog has closed.
TEST_F(QtDialogs, TapeTrackbarsDefaultOkAndCancel) {
    struct Case {
        int pitch, threshold;
        bool pressDefault;
        const char* button;
        uint32_t expectedPitch, expectedThreshold;
    };
    const Case cases[] = {
        {90, 200, false, "okButton", 90, 200},    {90, 200, false, "cancelButton", 70, 150},
        {90, 200, true, "cancelButton", 70, 150},  // DEFAULT then CANCEL changes nothing
        {90, 200, true, "okButton", 60, 138},     {5, 250, false, "okButton", 10, 240},  // the trackbars' ranges
    };
    for (const Case& c : cases) {
        // 70 and 150 differ from the defaults 60 and 138 and from every slider position used, so a
        // kept setting cannot be confused with a new one.
        m->tapePitch.store(70);
        m->tapeThreshold.store(150);
        QString shownPitch, shownThreshold, afterPitch, afterThreshold;
        whenModalOpens([&](QWidget* d) {
            auto* pitch = control<QSlider>(d, "pitchSlider");
            auto* threshold = control<QSlider>(d, "thresholdSlider");
            shownPitch = control<QLineEdit>(d, "pitchValue")->text();
            shownThreshold = control<QLineEdit>(d, "thresholdValue")->text();
            pitch->setValue(c.pitch);
            threshold->setValue(c.threshold);
            // DEFAULT comes after the slider moves, so it has 90 and 200 to replace. The value
            // fields are read before the closing button, while the dialog still holds its own
            // state.
            if (c.pressDefault) click(d, "defaultButton");
            afterPitch = control<QLineEdit>(d, "pitchValue")->text();
            afterThreshold = control<QLineEdit>(d, "thresholdValue")->text();
            click(d, c.button);
        });
        runCommand(session(), commandTapeSetting);
        EXPECT_EQ(shownPitch, "70");
        EXPECT_EQ(shownThreshold, "150");
        // The fields show what the sliders accepted: 5 becomes 10 and 250 becomes 240.
        EXPECT_EQ(afterPitch.toInt(), c.pressDefault ? 60 : std::clamp(c.pitch, 10, 110));
        EXPECT_EQ(afterThreshold.toInt(), c.pressDefault ? 138 : std::clamp(c.threshold, 20, 240));
        // With DEFAULT then CANCEL the fields read 60 and 138 while the settings stay 70 and 150,
        // so DEFAULT may change only the controls.
        EXPECT_EQ(m->tapePitch.load(), c.expectedPitch);
        EXPECT_EQ(m->tapeThreshold.load(), c.expectedThreshold);
        EXPECT_EQ(session().tapeDialogOpen.load(), 0u);
    }
}

// The About box names the program once, shows the version, and ends by OK,
// Esc or its close box alike: it is a notice with nothing to cancel.
TEST_F(QtDialogs, AboutShowsTheVersionNamesTheProgramOnceAndAnyWayEndsIt) {
    enum class Way { ok, escape, closeBox };
    for (const Way way : {Way::ok, Way::escape, Way::closeBox}) {
        SCOPED_TRACE(static_cast<int>(way));
        QString version;
        int names = 0;
        whenModalOpens([&](QWidget* d) {
            version = control<QLineEdit>(d, "versionText")->text();
            // Adds up the name over all labels at any depth. The version sits in a line edit and
            // is not counted.
            for (const QLabel* label : d->findChildren<QLabel*>()) names += label->text().count("Vexo-Trun");
            switch (way) {
                case Way::ok:
                    click(d, "okButton");
                    break;
                // The braces give the event its own scope, since a later case label may not jump
                // past its initialisation. sendEvent delivers at once, so an event on the stack is
                // enough.
                case Way::escape: {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(d, &escape);
                    break;
                }
                case Way::closeBox:
                    d->close();
                    break;
            }
        });
        AboutDialogModel about;
        // The result is 1 for all three ways out, so a caller cannot tell Escape from OK.
        EXPECT_EQ(host->runDialog(about), 1);
        EXPECT_EQ(version, "pre Beta Version 0.460");
        EXPECT_EQ(names, 1);
    }
}

// The slider writes the session's volume as it moves. With 25 and CANCEL the setting reads 25
// while the dialog is open and 16 afterwards.
TEST_F(QtDialogs, VolumeIsLiveAndCancelRestoresIt) {
    struct Case {
        int position;
        const char* button;
        int expected;
    };
    const Case cases[] = {{5, "okButton", 5}, {25, "cancelButton", 16}, {32, "okButton", 32}};
    for (const Case& c : cases) {
        // No case uses position 16, so the live value can match only if the slider really changed
        // the setting.
        session().volumeSetting.store(16);
        int live = -1, low = -1, high = -1;
        whenModalOpens([&](QWidget* d) {
            auto* slider = control<QSlider>(d, "volumeSlider");
            low = slider->minimum();
            high = slider->maximum();
            slider->setValue(c.position);
            live = session().volumeSetting.load();  // heard while the dialog is open
            click(d, c.button);
        });
        runCommand(session(), commandVolume);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 32);
        EXPECT_EQ(live, c.position);
        EXPECT_EQ(session().volumeSetting.load(), c.expected);
        EXPECT_EQ(session().volumeDialogOpen.load(), 0);
    }
}

TEST_F(QtDialogs, OptionCardsListPresentBoardsAndShowTheChosenOne) {
    // Only slots 0 and 2 are filled, which makes list rows and slot numbers differ: row 1 is slot
    // 2 and is listed as 03/16.
    std::vector<BoardListing> slots(16);
    slots[0].present = true;
    slots[0].boardName = "First board";
    slots[0].portAddress = "$10";
    slots[0].serviceFlags = 0x00000001;
    slots[2].present = true;
    slots[2].boardName = "Third board";
    slots[2].libraryName = "third.so";
    slots[2].portAddress = "$D0 - $DF";
    // Bit 2 is set and bit 0 is clear, which the useFlag2 and useFlag0 boxes must mirror.
    slots[2].serviceFlags = 0x80000004;
    OptionCardDialogModel model(slots);
    int customCalls = -1;
    // Records the slot passed by the dialog; 2 is expected, where a list row would give 1.
    model.openSettings = [&](int slot) { customCalls = slot; };

    QStringList entries;
    QString firstName, chosenName, chosenLibrary, chosenPorts;
    // Each flag starts as the opposite of its expected value, so one that is never read fails its
    // check.
    bool firstCustom = true, chosenCustom = false, flag2 = false, flag0 = true;
    whenModalOpens([&](QWidget* d) {
        auto* list = control<QComboBox>(d, "cardList");
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        firstName = control<QLineEdit>(d, "boardName")->text();
        firstCustom = control<QPushButton>(d, "customSetting")->isEnabled();
        // The change of row refreshes the fields before the call returns, so they can be read
        // straight away.
        list->setCurrentIndex(1);
        chosenName = control<QLineEdit>(d, "boardName")->text();
        chosenLibrary = control<QLineEdit>(d, "dllName")->text();
        chosenPorts = control<QLineEdit>(d, "portAddress")->text();
        chosenCustom = control<QPushButton>(d, "customSetting")->isEnabled();
        flag2 = control<QAbstractButton>(d, "useFlag2")->isChecked();
        flag0 = control<QAbstractButton>(d, "useFlag0")->isChecked();
        click(d, "customSetting");
        click(d, "okButton");
    });
    EXPECT_EQ(host->runDialog(model), 1);
    EXPECT_EQ(entries, (QStringList{"01/16", "03/16"}));
    EXPECT_EQ(firstName, "First board");
    EXPECT_FALSE(firstCustom);
    EXPECT_EQ(chosenName, "Third board");
    EXPECT_EQ(chosenLibrary, "third.so");
    EXPECT_EQ(chosenPorts, "$D0 - $DF");
    EXPECT_TRUE(chosenCustom);
    EXPECT_TRUE(flag2);
    EXPECT_FALSE(flag0);
    EXPECT_EQ(customCalls, 2);
}

TEST_F(QtDialogs, QuestionsFromAnotherThreadAreAnsweredOnTheUiThread) {
    // How the user answers: a button, the Escape key or the box's close box.
    enum class Way { button, escape, closeBox };
    struct Case {
        MessageButtons buttons;
        Way way;
        QMessageBox::StandardButton button;
        MessageAnswer answer;
    };
    // Escape and the close box press no button of their own, hence NoButton; both must count as
    // Cancel.
    const Case cases[] = {
        {MessageButtons::yesNo, Way::button, QMessageBox::Yes, MessageAnswer::yes},
        {MessageButtons::yesNo, Way::button, QMessageBox::No, MessageAnswer::no},
        {MessageButtons::yesNoCancel, Way::button, QMessageBox::Yes, MessageAnswer::yes},
        {MessageButtons::yesNoCancel, Way::button, QMessageBox::No, MessageAnswer::no},
        {MessageButtons::yesNoCancel, Way::button, QMessageBox::Cancel, MessageAnswer::cancel},
        {MessageButtons::yesNoCancel, Way::escape, QMessageBox::NoButton, MessageAnswer::cancel},
        {MessageButtons::yesNoCancel, Way::closeBox, QMessageBox::NoButton, MessageAnswer::cancel},
    };
    for (const Case& c : cases) {
        std::atomic<bool> done{false};
        // No case expects ok, so an answer that was never written shows up as a failure.
        MessageAnswer answer = MessageAnswer::ok;
        QString text;
        whenModalOpens([&](QWidget* d) {
            auto* box = static_cast<QMessageBox*>(d);
            text = box->text();
            switch (c.way) {
                case Way::button:
                    box->button(c.button)->click();
                    break;
                case Way::escape: {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(box, &escape);
                    break;
                }
                case Way::closeBox:
                    box->close();
                    break;
            }
        });
        // messageBox holds the asking thread until the user has answered, so this thread must keep
        // processing events to show the box and run the steps above. Joining first would leave
        // both threads waiting. done is set last, once the answer is stored.
        std::thread asker([&] {
            answer = host->messageBox("DISK UNIT", "Write back?", MessageIcon::question, c.buttons);
            done.store(true);
        });
        while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The answer is read only after the join, and the thread must end before the locals it
        // refers to go out of scope.
        asker.join();
        EXPECT_EQ(text, "Write back?");
        EXPECT_EQ(answer, c.answer) << static_cast<int>(c.way) << " " << c.button;
    }
}

}  // namespace
}  // namespace vexo::test
