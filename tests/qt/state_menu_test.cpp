// Save states from the window: a slot saved with its time and picture, loaded
// back, the load undone; quick save and load on Ctrl+F11 and Ctrl+F12; the
// message over the picture, shown and gone.
#include "hosts/qt/state_menu.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "hosts/qt/screen_message.h"
#include "qt_fixture.h"

namespace vexo::test {
namespace {

class StateMenuTest : public QtFixture {
protected:
    QAction* item(const char* name) { return window().findChild<QAction*>(name); }
    static void wait(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST_F(StateMenuTest, SlotsSaveLoadAndUndo) {
    StateMenu& states = host->states();
    std::strcpy(m->currentFile, "/media/game.mzt");  // the medium whose slots these are
    m->mainRam[0x1234] = 0x11;
    ASSERT_NE(item("saveState3"), nullptr);
    item("saveState3")->trigger();
    EXPECT_TRUE(states.states().slotUsed(3));
    EXPECT_NE(states.states().slotPath(3).find("game.mzt-"), std::string::npos) << "kept per medium";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(states.states().picturePath(3))));
    states.refresh();
    EXPECT_TRUE(item("saveState3")->text().contains(QDateTime::currentDateTime().toString("yyyy-MM-dd")))
        << item("saveState3")->text().toStdString();
    EXPECT_FALSE(item("loadState3")->icon().isNull()) << "the slot's picture";
    EXPECT_TRUE(item("loadState3")->isEnabled());
    EXPECT_FALSE(item("loadState4")->isEnabled()) << "an empty slot loads nothing";
    EXPECT_TRUE(host->screenMessage().showing());
    EXPECT_EQ(host->screenMessage().text(), "State saved to slot 3");

    m->mainRam[0x1234] = 0x22;
    item("loadState3")->trigger();
    EXPECT_EQ(m->mainRam[0x1234], 0x11) << "the slot's memory is back";
    EXPECT_EQ(std::string(m->currentFile), "/media/game.mzt");
    ASSERT_TRUE(item("undoLoadState")->isEnabled());
    item("undoLoadState")->trigger();
    EXPECT_EQ(m->mainRam[0x1234], 0x22) << "undo brings back the state before the load";

    // Quick load and save act on the slot used last, by keys no emulated keyboard has.
    QKeyEvent quickLoad(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    QApplication::sendEvent(&window(), &quickLoad);
    EXPECT_EQ(m->mainRam[0x1234], 0x11);
    m->mainRam[0x1234] = 0x33;
    QKeyEvent quickSave(QEvent::KeyPress, Qt::Key_F11, Qt::ControlModifier);
    QApplication::sendEvent(&window(), &quickSave);
    m->mainRam[0x1234] = 0x44;
    item("quickLoad")->trigger();
    EXPECT_EQ(m->mainRam[0x1234], 0x33);
    m->currentFile[0] = 0;
}

TEST_F(StateMenuTest, MessagesOverThePictureFadeAway) {
    ScreenMessage& message = host->screenMessage();
    host->features().statusBar().showMessage("Tape started", 1000);
    EXPECT_TRUE(message.showing());
    EXPECT_EQ(message.text(), "Tape started");
    wait(ScreenMessage::shownMs + ScreenMessage::fadeMs + 300);
    EXPECT_FALSE(message.showing());
}

}  // namespace
}  // namespace vexo::test
