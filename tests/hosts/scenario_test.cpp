// A user's session from start-up to shutdown with every thread running: boot
// menu, program load, tape with boost, sound recording, snapshot save and
// load, RESET, IPL SW., mode switches and the close. Actions go through the
// UI queue, as the window posts them; the driver waits on machine state with
// generous limits and never asserts on time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "boot/boot_menu.h"
#include "hosts/headless/headless_runner.h"
#include "hosts/posix/host_session.h"
#include "machine/machine_context.h"
#include "session/alt_keys.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/ui_queue.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A tape file header (attribute 1: machine code at `load`, started at `load`).
std::vector<uint8_t> tapeFile(uint16_t load, const std::vector<uint8_t>& program, bool waveSettings) {
    std::vector<uint8_t> bytes(128 + program.size(), 0);
    bytes[0] = 0x01;
    const char name[] = "SCENARIO\r";
    std::copy(name, name + 9, bytes.begin() + 1);
    bytes[0x12] = static_cast<uint8_t>(program.size());
    bytes[0x13] = static_cast<uint8_t>(program.size() >> 8);
    bytes[0x14] = bytes[0x16] = static_cast<uint8_t>(load);
    bytes[0x15] = bytes[0x17] = static_cast<uint8_t>(load >> 8);
    if (waveSettings) {
        bytes[0x20] = 0x36;
        bytes[0x21] = 60;
        bytes[0x22] = 138;
    }
    std::copy(program.begin(), program.end(), bytes.begin() + 128);
    return bytes;
}

// Waits (sleeping) until done() holds or about a minute passed; false then.
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// One row of the information screen's page, up to its first 0.
std::string infoRow(MachineContext& m, int row) {
    const char* text = reinterpret_cast<const char*>(m.infoText + 80 * row);
    return std::string(text, strnlen(text, 80));
}

void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs f on the machine's loop thread, between two of its steps, and waits
// for its answer: the user's thread never touches the machine itself.
template <class F>
auto onLoop(EmulationLoop& loop, F f) {
    std::promise<decltype(f())> answer;
    auto future = answer.get_future();
    loop.post([&] {
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            answer.set_value();
        } else {
            answer.set_value(f());
        }
    });
    return future.get();
}

TEST(Scenario, WholeSessionThroughTheUiQueue) {
    const fs::path dir = fs::temp_directory_path() / ("vexo-scenario-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // Writes a beep-free loop: maps text memory at D000, writes "OK", loops forever.
    const std::vector<uint8_t> textProgram = {0x3E, 0x13, 0xD3, 0xE8, 0x3E, 0xD3, 0xD3, 0xE8, 0x21, 0xD0, 0x12, 0x11,
                                              0x00, 0xD0, 0x01, 0x02, 0x00, 0xED, 0xB0, 0x18, 0xFE, 'O',  'K'};
    const fs::path program = dir / "program.mzt";
    writeFile(program, tapeFile(0x1200, textProgram, false));
    // Starts the deck (port A bit 2 low) and polls the tape input for ever.
    std::vector<uint8_t> tape = tapeFile(0x1200, {0x3E, 0xFB, 0xD3, 0xE0, 0xDB, 0xE1, 0x18, 0xFC}, true);
    for (int i = 0; i < 60000; ++i) tape.push_back((i / 6) % 2 ? 0xF0 : 0x10);
    const fs::path tapeWithWave = dir / "tape.mtw";
    writeFile(tapeWithWave, tape);
    const fs::path directTape = dir / "tape.mti";
    writeFile(directTape, std::vector<uint8_t>(4096, 0x80));
    const fs::path snapshot = dir / "state.vexo";

    HeadlessOptions options;
    options.wavPath = (dir / "sound.wav").string();
    options.runForSeconds = -1;                 // the driver closes the window
    std::atomic<HostSession*> opened{nullptr};  // the run's session, handed over by the runner
    options.sessionOpened = [&opened](HostSession& parts) { opened.store(&parts); };

    std::atomic<bool> driverDone{false};
    std::atomic<int> steps{0};
    std::mutex missedMutex;
    std::string missed;  // the steps that did not happen, for the failure message
    const auto step = [&](const char* name, bool happened) {
        if (happened) {
            steps.fetch_add(1);
            return;
        }
        std::lock_guard<std::mutex> lock(missedMutex);
        missed += std::string(name) + "; ";
    };
    std::thread driver([&] {
        // The machine exists once the application runs (its flag is raised after creation).
        const auto machineUp = [&opened] {
            HostSession* parts = opened.load();
            return parts != nullptr && onLoop(parts->loop(), [parts] {
                       return applicationRunning(parts->session()) &&
                              parts->session().machine.maxClockCount.load() != 0;
                   });
        };
        const bool up = waitFor(machineUp);
        step("machine up", up);
        if (up) {
            Session& session = opened.load()->session();
            MachineContext& m = session.machine;
            EmulationLoop& loop = opened.load()->loop();
            // What the user's thread asks of the machine, answered on the loop's thread.
            const auto holds = [&loop](const std::function<bool()>& check) {
                return waitFor([&] { return onLoop(loop, check); });
            };
            const auto drop = [&session](const fs::path& path) {
                session.uiQueue.post({UiMessageKind::drop, 0, {path.string()}});
            };
            // The boot menu is up without a start file: the boot thread has
            // finished its start-up and runs the menu's passes.
            step("boot menu shown", holds([&m] { return m.iplMenuActive.load() != 0 && m.bootMenuState.load() != 0; }));
            drop(program);
            step("program started", holds([&m] { return m.iplMenuActive.load() == 0; }));
            pauseMs(300);
            drop(tapeWithWave);
            step("tape boost", holds([&m] { return m.tapeBoost.load() != 0; }));
            pauseMs(300);
            session.uiQueue.send({UiMessageKind::command, commandResetSwitch, {}});
            pauseMs(200);
            session.uiQueue.send({UiMessageKind::command, commandMz80b, {}});
            pauseMs(200);
            session.uiQueue.send({UiMessageKind::command, commandIplSw, {}});
            pauseMs(200);
            session.uiQueue.send({UiMessageKind::command, commandMz2000, {}});
            pauseMs(200);
            drop(program);
            pauseMs(300);
            // A direct tape image goes into the deck without a restart (the
            // running program leaves the deck alone); the information screen
            // (Alt+F2 raises infoScreen and asks for a full repaint) then says
            // a tape is set.
            drop(directTape);
            holds([&m] { return m.tapeSet.load() != 0; });
            const auto showInfoScreen = [&](uint32_t on) {
                onLoop(loop, [&m, on] {
                    m.infoScreen.store(on);
                    requestFullRepaint(m);
                });
            };
            showInfoScreen(1);
            step("information screen names the tape",
                 holds([&m] { return infoRow(m, 6).find("Cassette tape Set On.") != std::string::npos; }));
            showInfoScreen(0);
            // Snapshot save (Alt+F8's work, with the processor held meanwhile) and load.
            onLoop(loop, [&] { saveSnapshotTo(session, snapshot.string()); });
            step("snapshot saved", fs::exists(snapshot));
            drop(snapshot);
            pauseMs(300);
            session.uiQueue.send({UiMessageKind::command, commandIplSw, {}});
            pauseMs(300);
        }
        driverDone.store(true);
        if (HostSession* parts = opened.load()) parts->session().uiQueue.post({UiMessageKind::close, 0, {}});
    });

    const int exitCode = runHeadless(options);
    driver.join();
    EXPECT_TRUE(driverDone.load());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(steps.load(), 6) << "missed: " << missed;
    EXPECT_GT(fs::file_size(dir / "sound.wav"), 44u);
    EXPECT_TRUE(fs::exists(snapshot));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace vexo::test
