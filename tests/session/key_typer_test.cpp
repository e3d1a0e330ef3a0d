// The typer presses the keys a script names on the machine's keyboard: the
// KEY menu's options rewrite what the PC's keys press, not the script's keys.
#include "session/key_typer.h"

#include <filesystem>
#include <fstream>

#include "disk_helpers.h"
#include "media/disk_drives.h"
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

// Keys stay down as long as {HOLD} says, or the typer's hold: the machine's
// BASIC takes keys held 15 ms to 0.5 s, so the setting stays in that range.
TEST_F(KeyTyperTest, KeysAreHeldAsLongAsTheStepOrTheSettingSays) {
    const struct {
        const char* script;
        double hold, gap;  // the typer's setting (0: its default)
        double heldFor;    // seconds the key is down
    } cases[] = {
        {"{HOLD SPACE 1.5}", 0, 0, 1.5}, {"{HOLD SHIFT+A 0.7}", 0, 0, 0.7}, {"A", 0, 0, defaultKeyHold},
        {"A", 0.2, 0.05, 0.2},           {"A", 0.001, 0, minKeyHold},       {"A", 3, 0, maxKeyHold},
        {"{HOLD A 2}", 0.02, 0.01, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        KeyTyper typer(session);
        if (c.hold > 0) typer.setKeyTiming(c.hold, c.gap);
        typer.append(parseKeyScript(c.script).steps);
        uint64_t now = 1000;
        typer.advance(now, rate, false);
        if (keyRow(*m, 11) != 0xFF) typer.advance(now = typer.due(), rate, false);  // SHIFT first
        const uint64_t down = now;
        ASSERT_NE(keyRow(*m, mzKeyRow(MzKey::a)) & keyRow(*m, mzKeyRow(MzKey::space)), 0xFF);
        const uint64_t held = static_cast<uint64_t>(c.heldFor * rate + 0.5);
        EXPECT_EQ(typer.due() - down, held);
        typer.advance(down + held - 1, rate, false);
        EXPECT_NE(keyRow(*m, mzKeyRow(MzKey::a)) & keyRow(*m, mzKeyRow(MzKey::space)), 0xFF) << "still down";
        typer.advance(down + held, rate, false);
        EXPECT_EQ(machineRows(*m), std::vector<uint8_t>(machineKeyRows, 0xFF));
    }
}

// {DISK N PATH} puts an image into the drive as DISK > DRIVE N does, and
// {EJECT N} takes it out; an image that cannot be used stops the typing
// with its message.
TEST_F(KeyTyperTest, DiskStepsChangeTheDrivesWithoutAReset) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("vexo_typer_disks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "data disk.d88").string();
    const std::vector<uint8_t> bytes = LogicalDisk{{{0, std::vector<uint8_t>(256, 0x11)}}}.d88();
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const uint32_t requests = m->cpu.pendingRequests.load();
    KeyTyper typer(session);
    typer.append(parseKeyScript("{DISK 2 " + image + "}").steps);
    typer.advance(1000, rate, false);
    EXPECT_TRUE(typer.failure().empty()) << typer.failure();
    EXPECT_TRUE(driveHasImage(*m, 1));
    EXPECT_EQ(driveImagePath(*m, 1), image);
    EXPECT_FALSE(driveHasImage(*m, 0));
    EXPECT_EQ(m->cpu.pendingRequests.load(), requests) << "no reset asked for";
    typer.append(parseKeyScript("{EJECT 2}").steps);
    typer.advance(typer.due(), rate, false);
    EXPECT_FALSE(driveHasImage(*m, 1));

    typer.append(parseKeyScript("{DISK 3 " + (folder / "missing.d88").string() + "}A").steps);
    typer.advance(typer.due(), rate, false);
    EXPECT_NE(typer.failure().find("could not be put into drive 3"), std::string::npos) << typer.failure();
    EXPECT_FALSE(typer.busy()) << "the rest of the script is dropped";
    EXPECT_FALSE(host.messages.empty()) << "the reason is shown as DISK > DRIVE N shows it";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vexo::test
