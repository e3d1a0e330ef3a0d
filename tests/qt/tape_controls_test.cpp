// The Tape menu's Eject and Rewind, the tape dialog's list of files, and the
// typing that starts a BASIC program's tape in the window.
#include "hosts/qt/tape_controls.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>

#include "boot/loader.h"
#include "boot/tape_media.h"
#include "cpu/processor.h"
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "qt_fixture.h"

namespace vexo::test {
namespace {

class TapeControlsTest : public QtFixture {
protected:
    QTemporaryDir dir;

    void TearDown() override {
        setBasicInterpreter(*m, "");
        resetTapeDeck(*m);
        QtFixture::TearDown();
    }

    std::string file(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = QDir(dir.path()).filePath(name).toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::vector<uint8_t> tapeFile(uint8_t attribute, const char* name, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> bytes(tapeHeaderSize, 0);
        bytes[0] = attribute;
        bytes[tapeSizeOffset] = static_cast<uint8_t>(data.size());
        std::fill(bytes.begin() + 1, bytes.begin() + 18, 0x0D);
        for (int i = 0; name[i]; ++i) bytes[1 + i] = static_cast<uint8_t>(name[i]);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }

    void trigger(const char* name) {
        QAction* action = window().findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
};

TEST_F(TapeControlsTest, EjectRewindAndTheListOfFiles) {
    ASSERT_TRUE(insertTapeMedium(*m, file("game.mzt", tapeFile(0x01, "GAME", {0x76}))));
    uint8_t samples[100];
    ASSERT_EQ(readTapeSamples(*m, samples, 100), 100);
    trigger("tapeRewind");
    EXPECT_EQ(tapeDeckStatus(*m).position, 0u);

    QString listed;
    whenModalOpens([&listed](QWidget* dialog) {
        if (auto* list = dialog->findChild<QPlainTextEdit*>("tapeContents")) listed = list->toPlainText();
        dialog->findChild<QPushButton*>("cancelButton")->click();
    });
    runCommand(session(), commandTapeSetting);
    EXPECT_TRUE(listed.contains("01  \"GAME\"  attribute 01  size 1")) << listed.toStdString();

    trigger("tapeEject");
    EXPECT_FALSE(tapeDeckStatus(*m).inserted);
}

// With an interpreter named, a tape of BASIC text boots it; the window then
// types LOAD at the machine's pace, and RUN only once the tape has played
// and stopped.
TEST_F(TapeControlsTest, BasicTapeGetsLoadAndRunTyped) {
    setBasicInterpreter(*m, file("basic.mzt", tapeFile(0x01, "BASIC", {0x76})));
    ASSERT_TRUE(loadFile(*m, file("prog.mzt", tapeFile(0x02, "LISTING", {0x10, 0x20}))));
    m->processorHeld.store(0);
    TapeControls& tape = host->tape();
    EmulationLoop& loop = parts->loop();
    const uint64_t start = loop.now();
    // The machine's loop types in emulated time: it runs up to each moment.
    const auto at = [&](double seconds) {
        const auto target = start + static_cast<uint64_t>(seconds * 4e6);
        loop.run(target > loop.now() ? target - loop.now() : 1);
    };
    at(0);
    ASSERT_TRUE(tape.typer().busy());
    at(10);  // no "Ready" on the screen: the prompt's wait gives up after 10 s
    at(10.001);
    EXPECT_EQ(keyRow(*m, 5) & 0x10, 0) << "L is down";
    for (double t = 10.01; t < 11; t += 0.01) at(t);
    const std::size_t typedLoad = tape.typer().done();
    for (double t = 11; t < 13; t += 0.01) at(t);
    EXPECT_EQ(tape.typer().done(), typedLoad) << "RUN waits for the tape";
    deckPortA2000(*m, 0xFB);  // the interpreter plays the tape...
    for (double t = 13; t < 14; t += 0.01) at(t);
    deckPortA2000(*m, 0xF7);  // ...and stops it
    for (double t = 14; t < 22; t += 0.01) at(t);
    EXPECT_FALSE(tape.typer().busy()) << "RUN typed " << tape.typer().done() << " of " << tape.typer().total();
}

// A blank tape may be written on; a recording on it is offered for saving
// before the tape comes out (Cancel keeps it, No drops it).
TEST_F(TapeControlsTest, BlankTapeWriteProtectAndAnUnsavedRecording) {
    trigger("tapeNewBlank");
    EXPECT_TRUE(tapeDeckStatus(*m).inserted);
    EXPECT_FALSE(tapeDeckStatus(*m).writeProtected);
    trigger("tapeWriteProtect");
    EXPECT_TRUE(tapeDeckStatus(*m).writeProtected);
    trigger("tapeWriteProtect");
    EXPECT_FALSE(tapeDeckStatus(*m).writeProtected);

    // The machine records a few cycles: port C bit 6 = 0, the motor on, bit 7 toggled.
    m->cpu.totalTStates.store(0);
    portOut(m->cpu, 0xE3, 0x0C);
    deckPortA2000(*m, 0xFB);
    EXPECT_TRUE(tapeDeckStatus(*m).recordingNow);
    for (int i = 1; i <= 20; ++i) {
        m->cpu.totalTStates.store(i * 667ull);
        portOut(m->cpu, 0xE3, i % 2 ? 0x0F : 0x0E);
    }
    deckPortA2000(*m, 0xF7);
    EXPECT_TRUE(tapeHasUnsavedRecording(*m));

    for (const QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No}) {
        whenModalOpens([button](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(button)->click();
        });
        trigger("tapeEject");
        EXPECT_EQ(tapeDeckStatus(*m).inserted, button == QMessageBox::Cancel);
    }
}

}  // namespace
}  // namespace vexo::test
