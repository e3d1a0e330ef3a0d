// The typer presses the keys a script names on the machine's keyboard: the
// KEY menu's options rewrite what the PC's keys press, not the script's keys.
#include "session/key_typer.h"

#include "session_fixture.h"

namespace vexo::test {
namespace {

using KeyTyperTest = SessionFixture;

constexpr uint64_t rate = 4000000;  // T-states per emulated second

std::vector<uint8_t> machineRows(const MachineContext& m) {
    std::vector<uint8_t> rows;
    for (int r = 0; r < machineKeyRows; ++r) rows.push_back(keyRow(m, r));
    return rows;
}

TEST_F(KeyTyperTest, ScriptKeysAreTheMachinesOwnWhateverTheKeyOptions) {
    struct Place {
        int row, bit;
    };
    const struct {
        const char* script;
        void (*option)(MachineContext&);  // or none
        std::vector<Place> down;          // what the key scan sees while the step is held
    } cases[] = {
        {"{UP}", toggleCursorAs2468, {{3, 3}}},     // not pad 8
        {"{DOWN}", toggleCursorAs00135, {{3, 4}}},  // not [00]
        {"{SHIFT+LEFT}", toggleCursorAs2468, {{11, 2}, {3, 5}}},
        {"{BREAK}", nullptr, {{3, 7}}},
        {"!", nullptr, {{11, 2}, {8, 1}}},
        {"?", nullptr, {{7, 5}}},
        {"_", nullptr, {{11, 2}, {8, 0}}},
        {"{GRPH}", nullptr, {{11, 0}}},
        {"{SFTLOCK}", nullptr, {{11, 1}}},
        {"{KANA}", nullptr, {{11, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        if (c.option) c.option(*m);
        KeyTyper typer(session);
        typer.append(parseKeyScript(c.script).steps);
        uint64_t now = 1000;
        typer.advance(now, rate, false);
        if (c.down.size() > 1) {  // the modifier first, on its own
            std::vector<uint8_t> first(machineKeyRows, 0xFF);
            first[c.down[0].row] = static_cast<uint8_t>(~(1 << c.down[0].bit));
            EXPECT_EQ(machineRows(*m), first);
            now = typer.due();
            typer.advance(now, rate, false);
        }
        std::vector<uint8_t> held(machineKeyRows, 0xFF);
        for (const Place& p : c.down) held[p.row] &= static_cast<uint8_t>(~(1 << p.bit));
        EXPECT_EQ(machineRows(*m), held);
        typer.advance(typer.due(), rate, false);
        EXPECT_EQ(machineRows(*m), std::vector<uint8_t>(machineKeyRows, 0xFF));
        EXPECT_FALSE(typer.busy());
        resetKeyboard(*m);
        m->keyOptions.store(0);
    }
}

}  // namespace
}  // namespace vexo::test
