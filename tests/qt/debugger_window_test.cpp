// The debugger window on a small program: the Debug menu opens it, a
// breakpoint stops the machine with the window showing where and why, the
// step buttons, register and flag edits, the breakpoint list and the memory
// view's edit and search.
#include "hosts/qt/debugger_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "debugger/engine.h"
#include "machine/machine_context.h"
#include "qt_fixture.h"

namespace vexo::test {

namespace {

// 0000 ld sp,8000h / 0003 ld b,3 / 0005 loop: call 000Bh / 0008 djnz loop /
// 000A halt / 000B ld a,41h / 000D ret
const uint8_t program[] = {0x31, 0x00, 0x80, 0x06, 0x03, 0xCD, 0x0B, 0x00, 0x10, 0xFB, 0x76, 0x3E, 0x41, 0xC9};

}  // namespace

class QtDebugger : public QtFixture {
protected:
    DebuggerWindow* debugger = nullptr;

    void SetUp() override {
        QtFixture::SetUp();
        parts->debugger().detach();
        // Earlier tests may have stopped or halted the processor.
        m->cpu.stopRequest.store(0);
        m->cpu.halted.store(0);
        std::copy(std::begin(program), std::end(program), m->mainRam);
        requestReset(m->cpu);
        QAction* item = nullptr;
        for (QAction* a : window().menuBar()->actions())
            if (a->menu() && a->menu()->objectName() == "debugMenu") item = a->menu()->actions().value(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), "Debugger...");
        item->trigger();
        debugger = window().findChild<DebuggerWindow*>("debuggerWindow");
        ASSERT_NE(debugger, nullptr);
        EXPECT_TRUE(debugger->isVisible());
    }
    void TearDown() override {
        parts->debugger().detach();
        QtFixture::TearDown();
    }

    template <class W>
    W* find(const char* name) {
        W* w = debugger->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString field(const char* reg) { return find<QLineEdit>((std::string("register_") + reg).c_str())->text(); }

    // Runs the processor until the engine stops, then lets the window see it.
    void runToStop() {
        for (int i = 0; i < 1000 && !parts->debugger().stopped(); ++i) {
            m->cpu.tStateBudget = 1000;
            parts->debugger().runBudget();
        }
        ASSERT_TRUE(parts->debugger().stopped());
        debugger->poll();
    }
};

TEST_F(QtDebugger, StopsAtABreakpointAndSteps) {
    QLineEdit* command = find<QLineEdit>("debuggerCommand");
    command->setText("break 5");
    Q_EMIT command->returnPressed();
    runToStop();
    EXPECT_EQ(find<QLabel>("debuggerStatus")->text(), "Stopped: breakpoint 1 at 0005");
    EXPECT_EQ(field("PC"), "0005");
    EXPECT_EQ(field("BC").left(2), "03");
    QListWidgetItem* current = find<QListWidget>("disassembly")->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->text().contains("0005")) << current->text().toStdString();
    EXPECT_TRUE(current->text().contains("call $000B")) << current->text().toStdString();

    // Step over the call: A was loaded by the routine.
    find<QPushButton>("stepOverButton")->click();
    runToStop();
    EXPECT_EQ(field("PC"), "0008");
    EXPECT_EQ(field("AF").left(2), "41");
    EXPECT_EQ(find<QLabel>("debuggerStatus")->text(), "Stopped: step at 0008");

    // Step into the djnz, then into the call, then out of the routine.
    find<QPushButton>("stepIntoButton")->click();
    runToStop();
    find<QPushButton>("stepIntoButton")->click();
    runToStop();
    EXPECT_EQ(field("PC"), "000B");
    find<QPushButton>("stepOutButton")->click();
    runToStop();
    EXPECT_EQ(field("PC"), "0008");
}

TEST_F(QtDebugger, EditsRegistersFlagsBreakpointsAndMemory) {
    parts->debugger().pause();
    runToStop();
    QLineEdit* bc = find<QLineEdit>("register_BC");
    bc->setText("0102");
    Q_EMIT bc->editingFinished();
    EXPECT_EQ(m->cpu.B, 0x01);
    EXPECT_EQ(m->cpu.C, 0x02);
    QCheckBox* carry = find<QCheckBox>("flag_C");
    const bool was = carry->isChecked();
    carry->click();
    EXPECT_EQ((m->cpu.F & flagC) != 0, !was);
    QLineEdit* a = find<QLineEdit>("register_AF");
    a->setText("XYZ");
    Q_EMIT a->editingFinished();
    EXPECT_TRUE(find<QLabel>("debuggerStatus")->text().startsWith("Bad value for AF"));

    // The breakpoint list: unchecking disables.
    debugger->runCommand("break 8");
    QListWidget* list = find<QListWidget>("breakpoints");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "breakpoint 1 at 0008");
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(parts->debugger().breakpoints()[0].enabled);

    // Memory: write text and bytes, then find them.
    QLineEdit* pokeField = find<QLineEdit>("memoryPoke");
    pokeField->setText("9000: \"HELLO\"");
    Q_EMIT pokeField->returnPressed();
    EXPECT_EQ(m->mainRam[0x9004], 'O');
    pokeField->setText("9100: DE AD");
    Q_EMIT pokeField->returnPressed();
    EXPECT_EQ(m->mainRam[0x9101], 0xAD);
    EXPECT_EQ(debugger->searchMemory("HELLO", false), 0x9000);
    EXPECT_EQ(find<QLineEdit>("memoryAddress")->text(), "9000");
    EXPECT_TRUE(find<QPlainTextEdit>("memoryText")->toPlainText().startsWith("9000  48 45 4C 4C 4F"));
    EXPECT_EQ(debugger->searchMemory("de ad", true), 0x9100);
    EXPECT_EQ(debugger->searchMemory("3E 41", true), 0x000B);
    EXPECT_EQ(debugger->searchMemory("not there at all", false), -1);
    EXPECT_TRUE(find<QPlainTextEdit>("devicesText")->toPlainText().contains("speaker (C bit 2)"));

    // With the trace on, the trace view shows the instructions run.
    find<QCheckBox>("traceOn")->click();
    find<QPushButton>("stepIntoButton")->click();
    runToStop();
    EXPECT_TRUE(find<QPlainTextEdit>("traceText")->toPlainText().contains("ld sp,$8000"));
    if (const char* shot = std::getenv("VEXO_DEBUGGER_SCREENSHOT")) debugger->grab().save(shot);
}

}  // namespace vexo::test
