// Snapshot files on the host: safe replacement, the save and dump commands,
// the path later saves go to, open errors, the tape and the loader hook.
#include <cstdio>

#include "boot/loader.h"
#include "cpu/processor.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "snapshot/snapshot_commands.h"
#include "snapshot/snapshot_format.h"
#include "snapshot_fixture.h"

namespace vexo::test {
namespace {

using SnapshotFileTest = SnapshotFixture;

size_t filesIn(const std::filesystem::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST_F(SnapshotFileTest, FailedSaveLeavesTheOlderFileIntact) {
    const std::string file = path("keep.vexo");
    const std::vector<uint8_t> old = {1, 2, 3, 4, 5};
    writeAll(file, old);
    const long long faults[] = {0, 25, 70000, 146604};
    for (long long fault : faults) {
        SCOPED_TRACE(fault);
        setFileWriteFaultAfter(fault);
        EXPECT_FALSE(saveSnapshot(*m, file));
        EXPECT_EQ(readAll(file), old);
        EXPECT_EQ(filesIn(folder), 1u);  // no temporary file left behind
    }
    setFileWriteFaultAfter(-1);
    EXPECT_TRUE(saveSnapshot(*m, file));
    EXPECT_EQ(readAll(file).size(), 146605u);
    EXPECT_EQ(filesIn(folder), 1u);
}

TEST_F(SnapshotFileTest, SaveIntoAMissingFolderFails) { EXPECT_FALSE(saveSnapshot(*m, path("no/such/folder/x.vexo"))); }

TEST_F(SnapshotFileTest, SaveCommandWritesNextToTheCurrentFileOrReportsTheFailure) {
    struct Case {
        const char* name;
        std::string currentFile;  // in the case's scratch folder
        long long fault;
        bool written;
    };
    const Case cases[] = {
        {"beside the program", "game.mzt", -1, true},
        {"write fails half-way", "game.mzt", 60000, false},
        {"folder missing", "gone/game.mzt", -1, false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        c.currentFile = path(c.currentFile);
        setCurrentFile(c.currentFile);
        setFileWriteFaultAfter(c.fault);
        m->processorHeld.store(0);
        host.sleeps.clear();
        snapshotSaveCommand(*m);
        EXPECT_EQ(std::filesystem::exists(c.currentFile + ".vexo"), c.written);
        EXPECT_TRUE(host.sleeps.empty()) << "the hold waits for the processor to park, not for a fixed time";
        EXPECT_EQ(m->processorHeld.load(), 0u);  // released whatever happened
        if (c.written) {
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(checkSnapshotHeader(readAll(c.currentFile + ".vexo")), snapshotVersion12);
        } else {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].caption, "Vexo-Trun");
            EXPECT_EQ(host.messages[0].text, "State Save Error");
        }
    }
}

TEST_F(SnapshotFileTest, MemoryDumpWritesMainRamSilently) {
    for (int i = 0; i < mainRamSize; ++i) m->mainRam[i] = static_cast<uint8_t>(i >> 4);
    setCurrentFile(path("prog.dat"));
    m->processorHeld.store(0);
    memoryDumpCommand(*m);
    const std::vector<uint8_t> dump = readAll(path("prog.dat.dat"));
    EXPECT_EQ(dump, std::vector<uint8_t>(m->mainRam, m->mainRam + mainRamSize));
    EXPECT_EQ(m->processorHeld.load(), 0u);

    // A folder that does not exist: nothing written, nothing said, hold kept as it was.
    setCurrentFile(path("missing/prog"));
    m->processorHeld.store(1);
    memoryDumpCommand(*m);
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(m->processorHeld.load(), 1u);
}

TEST_F(SnapshotFileTest, StoredPathDecidesLaterSavesOnlyWhenUsable) {
    struct Case {
        const char* name;
        std::string stored;
        bool inFolder;  // stored is relative to the case's scratch folder
        bool usable;
    };
    const Case cases[] = {
        {"absolute, folder exists", "game.mzt", true, true},
        {"relative", "game.mzt", false, false},
        {"absolute, folder missing", "elsewhere/game.mzt", true, false},
        {"empty", "", false, false},
        {"another machine's drive path", "C:\\MZ\\GAME.MZT", false, false},
        {"a folder, no file name", "", true, false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.inFolder) c.stored = c.stored.empty() ? folder.string() + "/" : path(c.stored);
        setCurrentFile(c.stored);
        const std::string snapshot = path("saved.vexo");
        ASSERT_TRUE(saveSnapshot(*m, snapshot));

        clearMachineAsLoaderDoes();
        setCurrentFile(snapshot);  // the loader records the file it loads
        ASSERT_TRUE(loadSnapshot(*m, snapshot));
        EXPECT_EQ(isUsableSavePath(c.stored), c.usable);
        EXPECT_EQ(std::string(m->currentFile), c.stored);  // shown as stored on the information screen
        EXPECT_EQ(saveBasePath(*m), c.usable ? c.stored : snapshot);

        // A file loaded later takes over again.
        setCurrentFile(path("next.mzt"));
        EXPECT_EQ(saveBasePath(*m), path("next.mzt"));
    }
}

TEST_F(SnapshotFileTest, SaveAfterLoadingAForeignSnapshotGoesBesideIt) {
    setCurrentFile("relative/game.mzt");
    const std::string snapshot = path("foreign.vexo");
    ASSERT_TRUE(saveSnapshot(*m, snapshot));
    clearMachineAsLoaderDoes();
    ASSERT_TRUE(loadSnapshot(*m, snapshot));
    snapshotSaveCommand(*m);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(snapshot + ".vexo"));
    memoryDumpCommand(*m);
    EXPECT_TRUE(std::filesystem::exists(snapshot + ".dat"));
}

TEST_F(SnapshotFileTest, MissingFileReportsDatOpenError) {
    host.sleeps.clear();
    m->processorHeld.store(0);
    EXPECT_FALSE(loadSnapshot(*m, path("absent.vexo")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Prog");
    EXPECT_EQ(host.messages[0].text, "DAT Open Error");
    EXPECT_TRUE(host.sleeps.empty()) << "no fixed wait after the failure";
    EXPECT_EQ(m->cpu.pendingRequests.load() & requestResetBit, requestResetBit);
    // A folder cannot be read as a snapshot either.
    host.messages.clear();
    EXPECT_FALSE(loadSnapshot(*m, folder.string()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "DAT Open Error");
}

TEST_F(SnapshotFileTest, LoadRemovesTheTape) {
    const std::string snapshot = path("tape.vexo");
    ASSERT_TRUE(saveSnapshot(*m, snapshot));
    const struct {
        const char* name;
        std::string file;
    } cases[] = {{"good snapshot", snapshot}, {"missing file", path("none.vexo")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setTapeFile(*m, std::tmpfile());
        ASSERT_TRUE(tapeInserted(*m));
        loadSnapshot(*m, c.file);
        EXPECT_FALSE(tapeInserted(*m));
    }
    resetTapeDeck(*m);
}

TEST_F(SnapshotFileTest, LoaderReadsSnapshotsThroughTheInstalledHook) {
    m->cpu.PC = 0x2345;
    m->cpu.A = 0x42;
    m->cpu.pendingRequests.store(0);
    m->mainRam[0x100] = 0x99;
    setCurrentFile(path("game.mzt"));
    const std::string snapshot = path("hook.vexo");
    ASSERT_TRUE(saveSnapshot(*m, snapshot));

    clearMachineAsLoaderDoes();
    ASSERT_TRUE(loadFile(*m, snapshot));
    EXPECT_EQ(m->cpu.PC, 0x2345);
    EXPECT_EQ(m->cpu.A, 0x42);
    EXPECT_EQ(m->cpu.pendingRequests.load(), 0u);  // the loader's reset is replaced
    EXPECT_EQ(m->mainRam[0x100], 0x99);
    EXPECT_EQ(std::string(m->currentFile), path("game.mzt"));
    EXPECT_EQ(m->processorHeld.load(), 0u);  // released by the loader's start step
}

// Every file the machine writes goes through the safe replacement: through
// a symbolic link the target is replaced and the link stays; the replaced
// file keeps its permissions; no temporary file is left.
TEST_F(SnapshotFileTest, WritersReplaceTheTargetOfALinkAndKeepItsMode) {
    namespace fs = std::filesystem;
    using p = fs::perms;
    setCurrentFile(path("prog"));
    const struct {
        const char* name;
        std::string link;
        void (*write)(MachineContext& m, const std::string& link);
    } cases[] = {
        {"snapshot", path("state.vexo"),
         [](MachineContext& m, const std::string& link) { ASSERT_TRUE(saveSnapshot(m, link)); }},
        {"memory dump", path("prog.dat"), [](MachineContext& m, const std::string&) { memoryDumpCommand(m); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder / "real");
        const fs::path target = folder / "real" / (std::string(c.name) + ".bin");
        writeAll(target.string(), {1, 2, 3});
        fs::permissions(target, p::owner_read | p::owner_write | p::group_read);
        fs::create_symlink(target, c.link);
        c.write(*m, c.link);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.link)));
        EXPECT_GT(fs::file_size(target), 3u);
        EXPECT_EQ(fs::status(target).permissions(), p::owner_read | p::owner_write | p::group_read);
        EXPECT_EQ(filesIn(folder / "real"), 1u) << "no temporary file left";
        fs::remove_all(folder / "real");
    }
}

// A program that shows its picture and ends in DI, HALT is saved halted; once
// loaded it stays halted instead of running into what follows the HALT.
TEST_F(SnapshotFileTest, HaltedProgramStaysHaltedAfterLoad) {
    const std::vector<uint8_t> program = {
        0xF3,                          // DI
        0x3E, 0xD3, 0xD3, 0xE8,        // LD A,D3h ; OUT (E8h),A   text memory at D000
        0x3E, 'H',  0x32, 0x00, 0xD0,  // LD A,'H' ; LD (D000h),A
        0x3E, 'I',  0x32, 0x01, 0xD0,  // LD A,'I' ; LD (D001h),A
        0x76,                          // HALT
        0x3E, 'X',  0x32, 0x00, 0xD0,  // what follows: LD A,'X' ; LD (D000h),A
        0x18, 0xFE,                    // JR $
    };
    std::copy(program.begin(), program.end(), m->mainRam);
    requestReset(m->cpu);
    for (int i = 0; i < 1000 && !m->cpu.halted.load(); ++i) step(m->cpu);
    ASSERT_TRUE(m->cpu.halted.load());
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(m->textVram), 2), "HI");
    const uint16_t haltedAt = m->cpu.PC;
    const std::string snapshot = path("halted.vexo");
    ASSERT_TRUE(saveSnapshot(*m, snapshot));

    clearMachineAsLoaderDoes();
    ASSERT_TRUE(loadFile(*m, snapshot));
    for (int i = 0; i < 1000; ++i) step(m->cpu);
    EXPECT_TRUE(m->cpu.halted.load());
    EXPECT_EQ(m->cpu.PC, haltedAt);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->textVram), 2), "HI");
}

}  // namespace
}  // namespace vexo::test
