// HELP "Keyboard…": every key the key table maps is drawn, each with the host
// keys the table gives it now, following the KEY menu's options.
#include "hosts/qt/keyboard_help.h"

#include <QAction>
#include <QMenu>
#include <set>

#include "machine/machine_context.h"
#include "qt_fixture.h"

namespace vexo::test {
namespace {

using QtKeyboardHelp = QtFixture;

TEST_F(QtKeyboardHelp, EveryMappedKeyIsDrawnOnce) {
    std::set<std::pair<int, int>> drawn;
    for (const EmulatedKey& k : emulatedKeyboard) {
        EXPECT_TRUE(drawn.insert({mzKeyRow(k.key), mzKeyBit(k.key)}).second) << k.caption;
        EXPECT_LT(mzKeyRow(k.key), machineKeyRows) << k.caption;
    }
    // Each key a host key reaches, in every option state, has its place in the drawing.
    for (const int option : {commandKeyCursor2468, commandKeyCursor00135, commandKeyTenKey0}) {
        runCommand(session(), static_cast<Command>(option));
        for (int pc = 1; pc < 256; ++pc) {
            const KeyEntry& e = m->keyTable[pc];
            if (e.row >= machineKeyRows) continue;
            int bit = 0;
            while (bit < 8 && ((~e.mask >> bit) & 1) == 0) ++bit;
            EXPECT_TRUE(drawn.count({e.row, bit}) == 1) << "PC key " << pc << " row " << int(e.row) << " bit " << bit;
        }
    }
}

TEST_F(QtKeyboardHelp, HostKeysFollowTheKeyTableAndItsOptions) {
    struct Case {
        uint8_t row, bit;
        QStringList standard, cursorAs2468;
    };
    const Case cases[] = {
        {3, 3, {"Up"}, {}},                  // the cursor-up key loses its host key
        {1, 2, {"Num 8"}, {"Up", "Num 8"}},  // pad 8 gains the arrow
        {2, 4, {"Num 4"}, {"Left", "Num 4"}},
        {4, 1, {"A"}, {"A"}},
        {0, 0, {"F1"}, {"F1"}},
        {3, 7, {"Backspace", "Pause"}, {"Backspace", "Pause"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostKeysFor(*m, mzKeyAt(c.row, c.bit)), c.standard) << int(c.row) << "," << int(c.bit);
    KeyboardHelp help(nullptr, *m);
    EXPECT_TRUE(help.heading().contains("MZ-2000"));
    runCommand(session(), commandKeyCursor2468);
    for (const Case& c : cases)
        EXPECT_EQ(hostKeysFor(*m, mzKeyAt(c.row, c.bit)), c.cursorAs2468) << int(c.row) << "," << int(c.bit);
    EXPECT_TRUE(help.heading().contains(QString::fromUtf8("方向キーは2468"))) << help.heading().toStdString();
    runCommand(session(), commandKeyCursor2468);
}

TEST_F(QtKeyboardHelp, HelpMenuOpensTheWindow) {
    QAction* item = nullptr;
    for (QAction* a : window().popups()[9]->actions())
        if (a->text() == QString::fromUtf8("Keyboard…")) item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    QWidget* help = window().keyboardHelp();
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->grab().isNull());  // paints without trouble
    help->close();
}

}  // namespace
}  // namespace vexo::test
