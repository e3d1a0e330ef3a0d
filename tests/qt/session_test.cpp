// A whole desktop session in this process: start-up of the real window with a
// program named as the start file, its text on the screen, the close box, the
// shutdown and the exit code. Waits on machine state with a generous limit and
// never asserts on time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/posix/host_session.h"
#include "hosts/qt/desktop_runner.h"
#include "hosts/qt/main_window.h"
#include "hosts/qt/qt_platform.h"
#include "machine/machine_context.h"
#include "session/application.h"
#include "session/ui_queue.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

constexpr char shownText[] = "QT WINDOW";
constexpr int textLength = sizeof shownText - 1;

// A tape file whose program maps text memory at D000, copies the text to the
// top row and loops for ever.
std::vector<uint8_t> textProgramFile() {
    constexpr uint16_t load = 0x1200;
    constexpr uint16_t textAddress = load + 21;
    std::vector<uint8_t> program = {
        0x3E,
        0x13,
        0xD3,
        0xE8,  // LD A,13h; OUT (E8h),A
        0x3E,
        0xD3,
        0xD3,
        0xE8,  // LD A,D3h; OUT (E8h),A: text memory at D000
        0x21,
        textAddress & 0xFF,
        textAddress >> 8,  // LD HL,text
        0x11,
        0x00,
        0xD0,  // LD DE,D000h
        0x01,
        textLength,
        0x00,  // LD BC,length
        0xED,
        0xB0,  // LDIR
        0x18,
        0xFE,  // JR $
    };
    program.insert(program.end(), shownText, shownText + textLength);
    std::vector<uint8_t> file(128, 0);
    file[0] = 0x01;  // machine code
    const char name[] = "QT TEST\r";
    std::copy(name, name + 8, file.begin() + 1);
    file[0x12] = static_cast<uint8_t>(program.size());
    file[0x13] = static_cast<uint8_t>(program.size() >> 8);
    file[0x14] = file[0x16] = load & 0xFF;
    file[0x15] = file[0x17] = load >> 8;
    file.insert(file.end(), program.begin(), program.end());
    return file;
}

bool textShown(const MachineContext& m) {
    if (m.textVram == nullptr) return false;
    return std::string(reinterpret_cast<const char*>(m.textVram), textLength) == shownText;
}

// Lit pixels of the top text row as the window keeps them, and whether they match the machine's frame.
struct TopRow {
    int lit = 0;
    bool matchesFrame = false;
};

TopRow topRowOf(const MachineContext& m, const QImage& image) {
    TopRow row;
    if (m.frameImage == nullptr) return row;
    row.matchesFrame = true;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < textLength * 16; ++x) {
            const int index = image.pixelIndex(x, y);
            if ((image.color(index) & 0x00FFFFFF) != 0) ++row.lit;
            if (index != m.frameImage[y * 640 + x]) row.matchesFrame = false;
        }
    return row;
}

TEST(QtSession, StartsLoadsTheStartFileShowsItsTextAndShutsDown) {
    const fs::path dir = fs::temp_directory_path() / ("vexo-qt-session-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path program = dir / "text.mzt";
    {
        const std::vector<uint8_t> bytes = textProgramFile();
        std::ofstream(program, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    DesktopOptions options;
    options.start.startFile = program.string();
    std::string title;
    bool visible = false, seen = false;
    TopRow top;
    QSize client;
    int polls = 0;
    const int exitCode = runDesktopSession(options, [&](QtPlatform& host) {
        auto* poll = new QTimer(&host.window());
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            ++polls;
            const MachineContext& m = host.parts().session().machine;
            if (textShown(m)) {
                top = topRowOf(m, host.window().frameView().frameImage());
                seen = top.lit > 0 && top.matchesFrame;
            }
            if (!seen && polls < 1200) return;  // about a minute at most
            poll->stop();
            title = host.window().windowTitle().toStdString();
            visible = host.window().isVisible();
            client = host.window().frameView().size();
            host.window().close();  // the close box: the front end shuts down
        });
        poll->start(50);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen) << "lit " << top.lit << " matches " << top.matchesFrame;
    EXPECT_EQ(title, "Vexo-Trun    <<MZ-2000 Mode>>  -  text.mzt") << "the mode, then the medium";
    EXPECT_TRUE(visible);
    EXPECT_EQ(client, QSize(640, 400));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vexo::test
