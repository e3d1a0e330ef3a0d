// The menu bar: every item of the menu table with its text, popup and command
// number; the check marks and grayed items the front end sets; the DISK popup's
// drive states; the added Alt-key items.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "qt_fixture.h"

namespace vexo::test {
namespace {

// The popup path of an action: titles of its menus from the bar down, joined by "/".
QString pathOf(QAction* action, const QList<QMenu*>& topLevel) {
    std::function<bool(QMenu*, QString&)> find = [&](QMenu* menu, QString& path) {
        for (QAction* a : menu->actions()) {
            if (a == action) {
                path = menu->title();
                return true;
            }
            if (QMenu* sub = a->menu()) {
                QString inner;
                if (find(sub, inner)) {
                    path = menu->title() + "/" + inner;
                    return true;
                }
            }
        }
        return false;
    };
    for (QMenu* menu : topLevel) {
        QString path;
        if (find(menu, path)) return path;
    }
    return {};
}

using QtMenu = QtFixture;

TEST_F(QtMenu, EveryItemHasItsTextPopupAndCommand) {
    const QList<QMenu*> popups = window().popups();
    const QStringList titles = {"FILE",    "MZ",  "CPU",          "SOUND", "Tape", "DISK",
                                "Display", "KEY", "OptionBoards", "HELP",  "View", "Alt Keys"};
    ASSERT_EQ(popups.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i) EXPECT_EQ(popups[i]->title(), titles[i]) << i;
    // The menu bar holds these popups in this order, the window's Edit behind
    // FILE and its State menu before the Alt keys.
    QStringList bar;
    for (QAction* a : window().menuBar()->actions()) bar << a->text();
    QStringList expected = titles;
    expected.insert(1, "Edit");
    expected.insert(expected.size() - 1, "State");
    expected.insert(expected.size() - 1, "Debug");
    EXPECT_EQ(bar, expected);

    for (const MenuItem& item : menuItems) {
        QAction* a = window().action(item.command);
        ASSERT_NE(a, nullptr) << item.command;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.text)) << item.command;
        EXPECT_EQ(a->data().toInt(), item.command);
        EXPECT_EQ(pathOf(a, popups), QString::fromUtf8(item.popup)) << item.text;
    }
    // Order inside a popup follows the table: SOUND holds OFF, ON, Delay Play, VOLUME.
    QStringList sound;
    for (QAction* a : popups[3]->actions()) sound << a->text();
    EXPECT_EQ(sound, (QStringList{"OFF", "ON", "Delay Play", "VOLUME"}));
    // Echo items 40029..40035 in order.
    const QStringList levels = {"Echo off", "Level6", "Level5", "Level4", "Level3", "Level2", "Level1"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(window().action(commandAt(commandEchoOff, i))->text(), levels[i]);
}

TEST_F(QtMenu, InitialMarksAndGrayedItems) {
    struct Mark {
        int command;
        bool checked;
    };
    const Mark marks[] = {
        {commandMz2000, true},         {commandMz80b, false},    {commandGreenDisplay, true},
        {commandColourDisplay, false}, {commandMusicMode, true}, {commandPwmMode, false},
        {commandSoundOff, false},      {commandEchoOff, true},   {commandAt(commandEchoOff, 3), false},
        {commandPhysical, false}};
    for (const Mark& k : marks) EXPECT_EQ(window().action(k.command)->isChecked(), k.checked) << k.command;
    EXPECT_FALSE(window().action(commandDelayPlay)->isEnabled());
    EXPECT_TRUE(window().action(commandLoad)->isEnabled());
    // Items that never had a mark show none.
    EXPECT_FALSE(window().action(commandLoad)->isCheckable());
}

TEST_F(QtMenu, ChoosingItemsRunsTheirCommandsAndMarksFollow) {
    window().action(commandColourDisplay)->trigger();
    EXPECT_TRUE(window().action(commandColourDisplay)->isChecked());
    EXPECT_FALSE(window().action(commandGreenDisplay)->isChecked());
    EXPECT_EQ(m->colourMonitor.load(), 1u);

    window().action(commandAt(commandEchoOff, 4))->trigger();  // Level3
    EXPECT_TRUE(window().action(commandAt(commandEchoOff, 4))->isChecked());
    EXPECT_FALSE(window().action(commandEchoOff)->isChecked());

    window().action(commandPwmMode)->trigger();
    EXPECT_EQ(m->soundMode.load(), 2);
    EXPECT_TRUE(window().action(commandPwmMode)->isChecked());
    EXPECT_FALSE(window().action(commandMusicMode)->isChecked());
}

TEST_F(QtMenu, DiskPopupFollowsTheDrives) {
    for (int d = 0; d < 4; ++d) {
        window().setItemEnabled(commandAt(commandWriteBackDrive1, d), true);
        window().setItemEnabled(commandAt(commandEjectDrive1, d), true);
        window().setItemEnabled(commandAt(commandInsertDrive1, d), false);
    }
    Q_EMIT window().popups()[diskPopupPosition]->aboutToShow();
    for (int d = 0; d < 4; ++d) {
        EXPECT_TRUE(window().action(commandAt(commandInsertDrive1, d))->isEnabled()) << d;
        EXPECT_FALSE(window().action(commandAt(commandWriteBackDrive1, d))->isEnabled()) << d;  // no image
        EXPECT_FALSE(window().action(commandAt(commandEjectDrive1, d))->isEnabled()) << d;
    }
}

TEST_F(QtMenu, AltKeyItemsActAsTheirKeys) {
    const QList<QAction*> items = window().popups().back()->actions();
    ASSERT_EQ(items.size(), 11);
    struct Case {
        int index;
        std::vector<int> posted;
    };
    // PAUSE, IPL SW., RESET and the colour toggle are posted commands; F3 posts the next sound mode.
    const Case cases[] = {{1, {commandPause}},
                          {5, {commandIplSw}},
                          {10, {commandResetSwitch}},
                          {9, {commandColourDisplay}},
                          {3, {commandPwmMode}}};
    for (const Case& c : cases) {
        postedCommands();
        items[c.index]->trigger();
        EXPECT_EQ(postedCommands(), c.posted) << items[c.index]->text().toStdString();
    }
    EXPECT_TRUE(items[1]->text().endsWith("Alt+F1"));
    // Alt+F10 and Alt+F9 step the clock.
    items[8]->trigger();
    EXPECT_EQ(m->cpuClockKhz.load(), 5000);
    items[7]->trigger();
    EXPECT_EQ(m->cpuClockKhz.load(), 4000);
}

}  // namespace
}  // namespace vexo::test
