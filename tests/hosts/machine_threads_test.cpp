// The host's machine threads: the boot program run as the host's boot
// thread runs it (start-up, start file, the menu when woken), and the
// host's speed measurement against a running processor thread.
#include "hosts/posix/machine_threads.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "boot/boot_menu.h"
#include "disk_helpers.h"
#include "host/quiet_platform.h"
#include "host/ui_commands.h"
#include "machine/machine_context.h"
#include "media_fixture.h"
#include "system/machine_setup.h"

namespace vexo::test {
namespace {

class BootThread : public MediaFixture {
protected:
    std::thread thread;
    void start(const std::string& startFile) {
        setStartFileArgument(m, startFile);
        thread = std::thread([this] { runBootProgram(m, [](MachineContext&) { return uint64_t{50000}; }); });
    }
    void stop() {
        stopBootThread(m);
        thread.join();
        EXPECT_EQ(m.bootStopFlag.load(), 0) << "cleared when the thread ends";
    }
    // A test that failed half-way stops the thread before its machine goes.
    void TearDown() override {
        if (thread.joinable()) stop();
        MediaFixture::TearDown();
    }
    template <typename Condition>
    bool waitUntil(Condition condition) {
        for (int i = 0; i < 5000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(BootThread, StartFilesThatAreNotProgramsShowTheMenu) {
    for (const std::string& startFile :
         {std::string(), file("t.mti", {1}), file("x.bin", {1}), file("bad.wav", {'R', 'I', 'F', 'F'})}) {
        host.posted.clear();
        start(startFile);
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard<std::mutex> lock(host.mutex);
            return !host.posted.empty();
        }));
        EXPECT_EQ(host.posted, std::vector<int>{commandIplSw}) << startFile;
        EXPECT_EQ(m.maxClockCount.load(), 50000u);
        EXPECT_FALSE(tapeInserted(m)) << "a start tape image is not inserted";
        stop();
    }
}

TEST_F(BootThread, StartFilesThatCannotBeStartedAreReported) {
    const std::string missing = file("gone.mzt", {1});
    std::remove(missing.c_str());
    // Only regular files are opened: a named pipe would block the thread for good.
    const std::string folder = (dir / "folder.mzt").string();
    std::filesystem::create_directory(folder);
    const std::string pipe = (dir / "pipe.mzt").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string bad = file("bad.d88", std::vector<uint8_t>(10, 0x41));
    const struct {
        std::string path;
        std::string message;
        std::string caption = "Prog";
    } cases[] = {
        {missing, "File not found: " + missing},
        {file("x.bin", {1}), "Not a loadable file: " + file("x.bin", {1})},
        {file("t.mti", {1}), ""},
        {folder, folder + " is a folder"},
        {pipe, pipe + " is not a regular file"},
        {bad, "Disk image \"" + bad + "\" cannot be used: D88 header truncated: 10 bytes, the track table needs 368",
         "DISK UNIT"}};
    for (const auto& c : cases) {
        host.posted.clear();
        host.messages.clear();
        start(c.path);
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard<std::mutex> lock(host.mutex);
            return !host.posted.empty();
        }));
        stop();
        std::lock_guard<std::mutex> lock(host.mutex);
        EXPECT_EQ(host.posted, std::vector<int>{commandIplSw}) << c.path;
        if (c.message.empty()) {
            EXPECT_TRUE(host.messages.empty()) << c.path;
        } else {
            ASSERT_EQ(host.messages.size(), 1u) << c.path;
            EXPECT_EQ(host.messages[0].caption, c.caption);
            EXPECT_EQ(host.messages[0].text, c.message);
        }
    }
}

TEST_F(BootThread, StartProgramLoadsAndTheMenuRunsWhenWoken) {
    start(file("p.dat", {0x76, 0x55}));
    // The start-up ends by naming the medium in the title; the program's bytes
    // are in memory before the load has finished (and started the program).
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(host.mutex);
        return std::count(host.posted.begin(), host.posted.end(), commandMachineStateChanged) == 1;
    }));
    EXPECT_EQ(m.mainRam[1], 0x55);
    EXPECT_EQ(m.iplMenuActive.load(), 0u);
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        EXPECT_EQ(std::count(host.posted.begin(), host.posted.end(), commandIplSw), 0) << "no menu";
    }
    // IPL SW. without a disk: the menu appears.
    m.iplMenuActive = 1;
    wakeBootMenu(m, 0);
    ASSERT_TRUE(waitUntil([&] { return m.bootMenuState.load() == 1; }));
    EXPECT_EQ(textAt(textPress.offset, std::strlen(textPress.text)), textPress.text);
    // C, a tape file from the dialog, and the machine starts it.
    std::vector<uint8_t> tape = tapeHeaderBytes(0, 2, 0, 0);
    tape.push_back(0x76);
    tape.push_back(0x99);
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        host.dialogAnswers.push_back(file("menu.mzt", tape));
    }
    m.keyMatrix[4].store(0xF7);
    ASSERT_TRUE(waitUntil([&] { return m.bootMenuState.load() >= 11; }));
    m.keyMatrix[4].store(0xFF);
    ASSERT_TRUE(waitUntil([&] { return m.iplMenuActive.load() == 0; }));
    EXPECT_EQ(m.mainRam[1], 0x99);
    stop();
}

TEST(HostSpeed, MeasureReleasesOneSliceAndRestoresTheClock) {
    QuietPlatform host;
    const auto owned = makeMachine(host, 4000);
    Z80State& cpu = owned->cpu;
    owned->mainRam[0] = 0x18;  // JR $
    owned->mainRam[1] = 0xFE;
    // As the host's processor thread: each stop ends a run, and the run is
    // entered again until the thread is told to end. A measuring try that
    // found no T-states (a loaded host) stops a run of its own.
    PacedProcessor pacing(cpu);
    std::atomic<bool> exit{false}, done{false};
    std::thread processor([&] {
        while (!exit.load()) pacing.run();
        done.store(true);
    });
    while (cpu.waitingForTick.load() == 0) std::this_thread::yield();
    const uint64_t count =
        measureHostSpeed(pacing, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    // One 10 ms slice at 100 MHz. On a loaded host a try can be stopped
    // before its slice ran; what it left of its budget then runs with the
    // next try's slice: never more than two slices, far below a free run.
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, 2 * (1000000u + 23u));
    EXPECT_EQ(cpu.tStatesPerTick.load(), 40000);
    exit.store(true);
    while (!done.load()) {
        requestStop(cpu);
        pacing.tick();
        std::this_thread::yield();
    }
    processor.join();
}

}  // namespace
}  // namespace vexo::test
