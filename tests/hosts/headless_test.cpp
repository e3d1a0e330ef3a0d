// The headless platform's pieces (PNG, WAV, key text) and whole runs of the
// built program as a user starts it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_runner.h"
#include "hosts/headless/headless_sound.h"
#include "hosts/headless/png_writer.h"
#include "hosts/posix/host_session.h"
#include "keyboard_facts.h"
#include "program_run.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

// Decodes a PNG as 8-bit RGB through libpng's simplified reader.
std::vector<uint8_t> decodeRgb(const std::vector<uint8_t>& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

TEST(Png, PixelsComeBackThroughTheirPalette) {
    std::array<uint32_t, 256> palette{};
    palette[1] = 0x00FF8000;
    palette[255] = 0x00123456;
    const std::vector<uint8_t> pixels = {0, 1, 255, 1, 0, 255};
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = decodeRgb(encodeIndexedPng(3, 2, pixels, palette), width, height);
    ASSERT_EQ(rgb.size(), 18u);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    const std::vector<uint8_t> expected = {0,    0,    0, 0xFF, 0x80, 0, 0x12, 0x34, 0x56,
                                           0xFF, 0x80, 0, 0,    0,    0, 0x12, 0x34, 0x56};
    EXPECT_EQ(rgb, expected);
}

TEST(Png, TooFewPixelsGiveNoFile) {
    std::array<uint32_t, 256> palette{};
    const std::vector<uint8_t> pixels(5);
    EXPECT_TRUE(encodeIndexedPng(3, 2, pixels, palette).empty());
    EXPECT_TRUE(encodeIndexedPng(0, 2, pixels, palette).empty());
}

TEST(Png, IndexedImageLayout) {
    std::array<uint32_t, 256> palette{};
    palette[1] = 0x00FF8000;
    const std::vector<uint8_t> pixels = {0, 1, 1, 0};
    const std::vector<uint8_t> png = encodeIndexedPng(2, 2, pixels, palette);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 3);  // indexed colour
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
    EXPECT_EQ(png[41 + 3], 0xFF);  // entry 1: red, green, blue
    EXPECT_EQ(png[41 + 4], 0x80);
    EXPECT_EQ(png[41 + 5], 0x00);
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

TEST(HeadlessSound, StreamsWhatIsWrittenWhilePlayingAndFinishesTheHeader) {
    const fs::path path = fs::temp_directory_path() / ("vexotrun-wav-" + std::to_string(::getpid()) + ".wav");
    std::vector<uint8_t> expected;
    {
        HeadlessSoundOutput out(19200, 48000, path.string());
        std::vector<uint8_t> silence(19200, 0x80), half(9601, 0x90);
        out.write(0, silence.data(), 19200);  // filling the buffer before play is not sound
        out.play();
        out.setPlayCursor(19200 + 5);
        EXPECT_EQ(out.playCursor(), 5);
        out.write(9600, half.data(), 9601);
        expected = half;
        EXPECT_EQ(out.recordedBytes(), 9601u);
        EXPECT_TRUE(out.finish());
    }
    const std::string wav = readFile(path);
    const std::vector<uint8_t> want = wavFile(expected, 48000);
    EXPECT_EQ(wav, std::string(want.begin(), want.end()));
    ASSERT_EQ(wav.size(), 44u + 9601u + 1u);  // odd data is padded
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(static_cast<uint8_t>(wav[24]) | static_cast<uint8_t>(wav[25]) << 8 | static_cast<uint8_t>(wav[26]) << 16,
              48000);
    EXPECT_EQ(wav[34], 8);
    fs::remove(path);
}

TEST(HeadlessSound, StopsAtTheSizeLimitAndReportsAnUnwritableFile) {
    const fs::path path = fs::temp_directory_path() / ("vexotrun-wav-limit-" + std::to_string(::getpid()) + ".wav");
    {
        HeadlessSoundOutput out(19200, 48000, path.string(), 100);
        std::vector<uint8_t> block(64, 0xA0);
        out.play();
        out.write(0, block.data(), 64);
        out.write(64, block.data(), 64);  // crosses the limit: cut there
        out.write(128, block.data(), 64);
        EXPECT_EQ(out.recordedBytes(), 100u);
        EXPECT_TRUE(out.finish());
    }
    EXPECT_EQ(fs::file_size(path), 44u + 100u);
    fs::remove(path);
    HeadlessSoundOutput bad(19200, 48000, "/nonexistent-folder/x.wav");
    EXPECT_FALSE(bad.healthy());
    EXPECT_FALSE(bad.finish());
}

// A recording over an existing file goes to a temporary file until it is
// finished: the old file stays until then (and after a failure). A new file
// carries sizes in its header after every second, so a killed run leaves it
// playable.
TEST(HeadlessSound, AnOldFileStaysUntilTheEndAndANewOneIsPlayableOnTheWay) {
    const fs::path folder = fs::temp_directory_path() / ("vexotrun-wav-keep-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "old.wav") << "old recording";
    const std::vector<uint8_t> second(48000, 0x90);
    for (const char* name : {"old.wav", "new.wav"}) {
        SCOPED_TRACE(name);
        HeadlessSoundOutput out(19200, 48000, (folder / name).string());
        out.play();
        out.write(0, second.data(), 48000);
        out.write(0, second.data(), 1000);
        if (std::string(name) == "old.wav") {
            EXPECT_EQ(readFile(folder / name), "old recording");
        } else {
            const std::string now = readFile(folder / name);
            ASSERT_GE(now.size(), 44u + 48000u);
            const std::vector<uint8_t> header = wavHeader(48000, 48000);
            EXPECT_EQ(now.substr(0, 44), std::string(header.begin(), header.end())) << "a second's sizes";
        }
        ASSERT_TRUE(out.finish());
        EXPECT_EQ(fs::file_size(folder / name), 44u + 49000u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no temporary file";
    fs::remove_all(folder);
}

// The run's end cuts the recording at the emulated time: sound written ahead
// is dropped, sound not yet handed over comes from the pending samples, with
// silence before them where they do not reach.
TEST(HeadlessSound, TheRunsEndMakesTheLengthExact) {
    const fs::path path = fs::temp_directory_path() / ("vexotrun-wav-end-" + std::to_string(::getpid()) + ".wav");
    const std::vector<uint8_t> block(9600, 0x90), pending(100, 0xA0);
    const struct {
        uint64_t total;
        std::vector<uint8_t> data;
    } cases[] = {
        {5000, std::vector<uint8_t>(5000, 0x90)},
        {9700,
         [&] {
             auto d = block;
             d.insert(d.end(), pending.begin(), pending.end());
             return d;
         }()},
        {9800,
         [&] {
             auto d = block;
             d.insert(d.end(), 100, 0x80);
             d.insert(d.end(), pending.begin(), pending.end());
             return d;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        {
            HeadlessSoundOutput out(19200, 48000, path.string());
            out.play();
            out.write(0, block.data(), 9600);
            out.endRun(pending, c.total);
            out.write(0, block.data(), 9600);  // after the end: not recorded
            ASSERT_TRUE(out.finish());
        }
        const std::vector<uint8_t> want = wavFile(c.data, 48000);
        EXPECT_EQ(readFile(path), std::string(want.begin(), want.end()));
    }
    fs::remove(path);
}

// ---- the program ----

TEST_F(Program, BadArgumentsExitWithTwoAndOneLine) {
    // Key scripts that must not be read: a pipe with no writer, one over 16 MB.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::ofstream(folder / "huge.txt").close();
    fs::resize_file(folder / "huge.txt", 16 * 1024 * 1024 + 1);
    for (const char* args : {"--bogus",
                             "--headless --run-for",
                             "--headless --run-for x",
                             "--headless --mode 2000",
                             "--headless --clock 0",
                             "--headless --clock 101",
                             "--headless --keys '{NOPE}'",
                             "--headless a.dat b.dat",
                             "--headless --text",
                             "--run-for 1",
                             "--turbo",
                             "--keys a",
                             "--headless --screenshot-at 1",
                             "--headless --screenshot-at x:a.png",
                             "--headless --disk-write-back maybe",
                             "--headless --wall-limit 0",
                             "--headless --keys-file missing.txt",
                             "--headless --keys a --keys b",
                             "--headless --expect-text ''",
                             "--headless --run-for 1 --screenshot-at 2:late.png",
                             "--headless ''",
                             "--headless --keys-file .",
                             "--headless --keys-file pipe",
                             "--headless --keys-file huge.txt",
                             "--headless --keys-file /dev/zero",
                             "--headless --keys '{CTRL+C}'",
                             "--headless --key-hold 5",
                             "--headless --disk 0 a.d88"}) {
        const ProgramRun r = runProgram(args, folder);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    EXPECT_NE(runProgram("--headless --keys 'AB{NOPE}'", folder).err.find("--keys: column 3: unknown key {NOPE}"),
              std::string::npos);
    std::ofstream(folder / "keys.txt") << "RUN\n\"{X";
    EXPECT_NE(runProgram("--headless --keys-file keys.txt", folder).err.find("line 2, column 2: a { without its }"),
              std::string::npos);
    EXPECT_NE(runProgram("--turbo", folder).err.find("--turbo needs --headless"), std::string::npos);
    EXPECT_NE(runProgram("--headless --keys-file pipe", folder).err.find("pipe is not a regular file"),
              std::string::npos);
    EXPECT_NE(runProgram("--headless --keys-file huge.txt", folder).err.find("huge.txt is larger than 16 MB"),
              std::string::npos);
}

TEST_F(Program, HelpAndVersion) {
    EXPECT_EQ(runProgram("--help", folder).exitCode, 0);
    const ProgramRun r = runProgram("--version", folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Vexo-Trun pre Beta Version 0.460\n");
}

TEST_F(Program, BootMenuTextAndScreenshot) {
    const ProgramRun r = runProgram("--headless --turbo --run-for 1 --text out.txt --screenshot out.png", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = readFile(folder / "out.txt");
    EXPECT_NE(text.find("Press F or C or E"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_EQ(text.find('\n'), 40u);  // the boot menu's 40-column screen
    const std::string png = readFile(folder / "out.png");
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = decodeRgb(std::vector<uint8_t>(png.begin(), png.end()), width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);
    // The boot menu's text is on the screen: not every pixel is black.
    EXPECT_NE(std::count(rgb.begin(), rgb.end(), 0), static_cast<std::ptrdiff_t>(rgb.size()));
}

TEST_F(Program, TypedKeyReachesTheBootMenu) {
    // F asks for the drive number and waits there.
    const ProgramRun r =
        runProgram("--headless --turbo --run-for 1.5 --keys F --expect-text 'Select FD Drive (1-4)'", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Program, PauseFromAScriptShowsItsPageAndTheRunStillEnds) {
    // While paused the processor runs nothing, so the run's time follows the
    // wall clock as in the boot menu; before, such a run never reached its end.
    const std::string demo = std::string(VEXO_SAMPLES_DIR) + "/demo.mzt";
    ProgramRun r = runProgram(
        "--headless --turbo --run-for 2 --wall-limit 60 --keys '{WAIT 1}{ALT+F1}' "
        "--expect-text 'Vexo-Trun System Infomation' '" +
            demo + "'",
        folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Pausing and going on: the demo's own screen is back at the end.
    r = runProgram(
        "--headless --turbo --run-for 2 --wall-limit 60 --keys '{WAIT 1}{ALT+F1}{WAIT 0.2}{ALT+F1}' "
        "--expect-text 'V E X O - T R U N' '" +
            demo + "'",
        folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Program, WithoutHeadlessOrDisplayItRunsAndSaysSo) {
    // No display: the desktop window cannot open, so the machine runs without one until it is stopped.
    const ProgramRun r = runProgram(
        "", folder, "timeout --preserve-status -s TERM 2 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
    EXPECT_EQ(r.exitCode, 143);
    EXPECT_NE(r.err.find("running without a window"), std::string::npos) << r.err;
}

TEST_F(Program, SnapshotAndSoundFilesAtExit) {
    const ProgramRun r = runProgram(
        "--headless --turbo --run-for 2 --colour --mode 80b --clock 8 --save-snapshot s.vexo "
        "--record-wav s.wav --text out.txt",
        folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(folder / "s.vexo").substr(0, 24), "Vexo-Trun State Save 1.2");
    const std::string wav = readFile(folder / "s.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(readFile(folder / "out.txt").find("MZ-80B") != std::string::npos, true);
}

// A snapshot start file restores the display and the clock it was saved with;
// the command line's choices are applied after it.
TEST_F(Program, CommandLineSettingsApplyAfterTheStartFile) {
    ASSERT_EQ(runProgram("--headless --turbo --run-for 0.5 --save-snapshot green.vexo", folder).exitCode, 0);
    const ProgramRun r =
        runProgram("--headless --turbo --run-for 0.5 --colour --clock 8 --save-snapshot out.vexo green.vexo", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string image = readFile(folder / "out.vexo");
    constexpr size_t machineBlock = 25 + 48 + 2352;  // header, interval timer, processor
    ASSERT_GT(image.size(), machineBlock + 188);
    EXPECT_EQ(image[machineBlock + 76], 1);  // colour display
    EXPECT_EQ(static_cast<uint8_t>(image[machineBlock + 184]) | static_cast<uint8_t>(image[machineBlock + 185]) << 8,
              8000);  // kHz
}

// A master disk whose program writes sector 1 of track 0 (through the
// controller's complemented registers), then halts.
TEST_F(Program, ModifiedDisksAreDroppedWithALineOrWrittenBack) {
    const std::vector<uint8_t> program = {
        0x3E, 0x84, 0xD3, 0xDC,                          // drive 1, motor on
        0x3E, 0x01, 0xD3, 0xDD,                          // side
        0x3E, 0xFE, 0xD3, 0xDA,                          // sector 1
        0x3E, 0x5F, 0xD3, 0xD8,                          // write sector
        0x06, 0x10, 0xDB, 0xD8, 0x10, 0xFC,              // the data request comes after ten status reads
        0x06, 0x00, 0x3E, 0xAA, 0xD3, 0xDB, 0x10, 0xFC,  // 256 bytes of AA
        0xF3, 0x76};                                     // DI, HALT
    std::ofstream(folder / "w.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    const std::string mkdisk = "'" + std::string(VEXO_BIN_DIR) + "/mkdisk' --disk '" + (folder / "w.d88").string() +
                               "' '" + (folder / "w.bin").string() + "'";
    ASSERT_EQ(std::system(mkdisk.c_str()), 0);
    const std::string original = readFile(folder / "w.d88");

    ProgramRun r = runProgram("--headless --turbo --run-for 0.5 w.d88", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("drive 1: changes to " + (folder / "w.d88").string() + " dropped"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Write back"), std::string::npos) << r.err;  // no unanswerable question
    EXPECT_TRUE(readFile(folder / "w.d88") == original);

    r = runProgram("--headless --turbo --run-for 0.5 --disk-write-back yes w.d88", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("dropped"), std::string::npos) << r.err;
    const std::string written = readFile(folder / "w.d88");
    EXPECT_EQ(written.size(), original.size());
    EXPECT_FALSE(written == original);
    EXPECT_NE(written.find(std::string(256, '\x55')), std::string::npos);  // stored complemented

    // A read-only image is not written back, and the line says why.
    std::ofstream(folder / "w.d88", std::ios::binary) << original;
    fs::permissions(folder / "w.d88", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    r = runProgram("--headless --turbo --run-for 0.5 --disk-write-back yes w.d88", folder);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("is read-only and was not written back: Permission denied"), std::string::npos) << r.err;
    EXPECT_TRUE(readFile(folder / "w.d88") == original);
    fs::permissions(folder / "w.d88", fs::perms::owner_all);
}

// --disk and {DISK} put an image into a drive without a reset, as DISK >
// DRIVE N does (the boot menu stays): IPL SW. then boots it. Its program writes codes of
// the machine's own character set, which --text writes as UTF-8.
TEST_F(Program, DisksFromTheCommandLineOrAScriptAndTheTextInUtf8) {
    const std::vector<uint8_t> program = {0x3E, 0xD3, 0xD3, 0xE8,  // text memory at D000, 40 columns
                                          0x21, 0x00, 0xD0,        // ld hl,D000
                                          0x11, 0x15, 0x00,        // ld de,message
                                          0x1A, 0xB7, 0x28, 0x05,  // loop: ld a,(de); or a; jr z,end
                                          0x77, 0x23, 0x13,        // ld (hl),a; inc hl; inc de
                                          0x18, 0xF7,              // jr loop
                                          0xF3, 0x76,              // end: di; halt
                                          'D',  'I',  'S',  'K',  ' ', 0x5C, 0x7E, 0xB1, 0xDE, 0x01, ' ', 0x00};
    std::ofstream(folder / "t.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    const std::string mkdisk = "'" + std::string(VEXO_BIN_DIR) + "/mkdisk' --disk '" + (folder / "t.d88").string() +
                               "' '" + (folder / "t.bin").string() + "'";
    ASSERT_EQ(std::system(mkdisk.c_str()), 0);
    const std::string shown = "DISK \xC2\xA5\xE2\x80\xBE\xEF\xBD\xB1\xEF\xBE\x9E. ";  // DISK ¥‾ｱﾞ.
    for (const char* args : {"--disk 1 t.d88 --keys '{WAITTEXT Press F}{ALT+F5}'",
                             "--keys '{WAITTEXT Press F}{DISK 1 t.d88}{WAIT 0.2}{WAITTEXT Press F}{ALT+F5}'"}) {
        const ProgramRun r = runProgram(
            std::string("--headless --turbo --run-for 3 --text out.txt ") + args + " --expect-text 'DISK \\~'", folder);
        EXPECT_EQ(r.exitCode, 0) << args << ": " << r.err;
        const std::string text = readFile(folder / "out.txt");
        EXPECT_EQ(text.substr(0, shown.size()), shown) << args << ": " << text;
    }
    const ProgramRun r = runProgram("--headless --turbo --run-for 1 --disk 2 missing.d88", folder);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("missing.d88 could not be put into drive 2"), std::string::npos) << r.err;
    EXPECT_EQ(runProgram("--headless --disk 5 t.d88", folder).exitCode, 2);
    EXPECT_EQ(runProgram("--headless --disk 1", folder).exitCode, 2);
}

// Outputs go where a shell redirect would put them: devices and pipes are
// written as they are, a read-only file is refused, a replaced file keeps
// its owner; a second hard link keeps the old bytes.
TEST_F(Program, OutputsWriteIntoWhatThePathNames) {
    std::ofstream(folder / "ro.txt") << "keep";
    fs::permissions(folder / "ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::ofstream(folder / "owned.txt") << "old";
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((folder / "owned.txt").c_str(), 1234, 4321), 0);
    }
    std::ofstream(folder / "a.txt") << "old";
    fs::create_hard_link(folder / "a.txt", folder / "b.txt");
    const struct {
        const char* output;
        int code;
        const char* said;
    } cases[] = {
        {"/dev/null", 0, ""},   {"/dev/full", 1, "cannot write /dev/full: No space left on device"},
        {"/dev/stdout", 0, ""}, {"ro.txt", 1, "ro.txt: Permission denied"},
        {"owned.txt", 0, ""},   {"a.txt", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        if (std::string(c.output) == "/dev/full" && !fs::exists("/dev/full")) continue;
        const ProgramRun r = runProgram(std::string("--headless --turbo --run-for 0.3 --text ") + c.output, folder);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Into the file the shell opened, beside the program's other output.
    const std::string out = runProgram("--headless --turbo --run-for 0.3 --text /dev/stdout --frames-hash", folder).out;
    EXPECT_NE(out.find("Press F"), std::string::npos) << out;
    EXPECT_NE(out.find("frames-hash "), std::string::npos) << out;
    EXPECT_EQ(readFile(folder / "ro.txt"), "keep");
    struct stat owned {};
    ASSERT_EQ(::stat((folder / "owned.txt").c_str(), &owned), 0);
    if (root) {
        EXPECT_EQ(owned.st_uid, 1234u);
        EXPECT_EQ(owned.st_gid, 4321u);
    }
    EXPECT_NE(readFile(folder / "owned.txt"), "old");
    // A hard-linked file is replaced: the other name keeps the old bytes.
    EXPECT_EQ(fs::hard_link_count(folder / "a.txt"), 1u);
    EXPECT_NE(readFile(folder / "a.txt"), "old");
    EXPECT_EQ(readFile(folder / "b.txt"), "old");
    fs::permissions(folder / "ro.txt", fs::perms::owner_all);
}

// A recording holds the run's emulated time exactly, whatever part of a
// block the run ends in.
TEST_F(Program, RecordingsLastExactlyTheRun) {
    for (const char* seconds : {"0.5", "1.3"}) {
        const ProgramRun r = runProgram(std::string("--headless --turbo --run-for ") + seconds +
                                            " --record-wav r.wav '" + VEXO_SAMPLES_DIR + "/demo.mzt'",
                                        folder);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fs::file_size(folder / "r.wav"), 44u + static_cast<uint64_t>(std::stod(seconds) * 48000 + 0.5))
            << seconds;
    }
}

// An output naming an input would destroy it before it is read: refused,
// and the input stays.
TEST_F(Program, AnOutputThatIsAnInputIsRefused) {
    std::ofstream(folder / "in.wav") << "recording";
    std::ofstream(folder / "keys.txt") << "RUN";
    fs::create_symlink(folder / "in.wav", folder / "link.wav");
    const struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"--headless --record-wav in.wav in.wav", "--record-wav in.wav is the start file"},
        {"--headless --record-wav link.wav in.wav", "--record-wav link.wav is the start file"},
        {"--headless --text ./in.wav in.wav", "--text ./in.wav is the start file"},
        {"--headless --screenshot-at 0:in.wav in.wav", "--screenshot-at in.wav is the start file"},
        {"--headless --save-snapshot keys.txt --keys-file keys.txt", "--save-snapshot keys.txt is the key script"},
        {"--encode-tape in.wav --out in.wav", "--out in.wav is the input"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runProgram(c.args, folder);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_EQ(readFile(folder / "in.wav"), "recording");
    EXPECT_EQ(readFile(folder / "keys.txt"), "RUN");
}

// Decoding never overwrites a file unless told to, and never writes through
// a link of a decoded file's name to a file elsewhere.
TEST_F(Program, DecodedFilesOverwriteOnlyWithForceAndNeverThroughALink) {
    const std::string decode = std::string("--decode-tape '") + VEXO_SAMPLES_DIR + "/demo.wav' --out out";
    const fs::path decoded = folder / "out" / "01-VEXO DEMO.mzt";
    fs::create_directories(folder / "out");
    std::ofstream(folder / "outside.txt") << "outside";
    const struct {
        const char* name;
        bool link;
        bool force;
        int code;
    } cases[] = {{"existing file", false, false, 1},
                 {"existing file, --force", false, true, 0},
                 {"link out of the folder", true, false, 1},
                 {"link out of the folder, --force", true, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(decoded);
        if (c.link) {
            fs::create_symlink(folder / "outside.txt", decoded);
        } else {
            std::ofstream(decoded) << "mine";
        }
        const ProgramRun r = runProgram(decode + (c.force ? " --force" : ""), folder);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_EQ(readFile(folder / "outside.txt"), "outside");
        if (c.force) {
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(decoded)));
            EXPECT_EQ(readFile(decoded), readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt"));
        } else {
            EXPECT_NE(r.err.find("exists; not overwritten (--force overwrites it)"), std::string::npos) << r.err;
            EXPECT_EQ(fs::is_symlink(fs::symlink_status(decoded)), c.link);
            if (!c.link) {
                EXPECT_EQ(readFile(decoded), "mine");
            }
        }
    }
}

// A .mzt padded with zeros ends at the first header of zeros: the recording
// is that of the files before it, and the left-out bytes are named.
TEST_F(Program, EncodingStopsAtAHeaderOfZeros) {
    const std::string demo = readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt");
    std::ofstream(folder / "padded.mzt", std::ios::binary) << demo << std::string(65536 - demo.size(), '\0');
    ProgramRun r = runProgram(std::string("--encode-tape '") + VEXO_SAMPLES_DIR + "/demo.mzt' --out plain.wav", folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = runProgram("--encode-tape padded.mzt --out padded.wav", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("a header of zeros at byte " + std::to_string(demo.size()) + " ends the files; " +
                         std::to_string(65536 - demo.size()) + " bytes were left out"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(readFile(folder / "padded.wav") == readFile(folder / "plain.wav"));
    std::ofstream(folder / "zeros.mzt", std::ios::binary) << std::string(4096, '\0');
    r = runProgram("--encode-tape zeros.mzt --out zeros.wav", folder);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(fs::exists(folder / "zeros.wav"));
}

// Every way a run can end, with the code a script sees and what it is told.
struct ExitCase {
    const char* prefix;  // put before the program: an environment, timeout, setpriv
    const char* args;
    int code;
    const char* said;     // part of stderr
    const char* written;  // a file that must exist afterwards, or ""
};

class ProgramExit : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        std::ofstream(folder / "empty.mzt").close();
        std::ofstream(folder / "empty.hex").close();
        std::ofstream(folder / "nul.hex", std::ios::binary) << std::string(300, '\0');
        std::ofstream(folder / "zeros.mzt", std::ios::binary) << std::string(4096, '\0');
        std::ofstream(folder / "zeros.mtw", std::ios::binary) << std::string(4096, '\0');
        std::ofstream(folder / "secret.mzt", std::ios::binary) << readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt");
        fs::permissions(folder / "secret.mzt", fs::perms::owner_read | fs::perms::owner_write);
    }

    void expectExits(std::initializer_list<ExitCase> cases) {
        for (const ExitCase& c : cases) {
            fs::remove(folder / "t.txt");
            fs::remove(folder / "s.vexo");
            const ProgramRun r = runProgram(c.args, folder, c.prefix);
            EXPECT_EQ(r.exitCode, c.code) << c.args << ": " << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << ": " << r.err;
            if (*c.written) {
                EXPECT_TRUE(fs::exists(folder / c.written)) << c.args;
            }
        }
    }
};

TEST_F(ProgramExit, StartFilesThatCannotBeLoadedGiveThree) {
    const char* nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    expectExits({
        {"", "--headless --turbo --run-for 0.5 empty.mzt", 3, "Prog: ", ""},
        {"", "--headless --turbo --run-for 0.5 --text t.txt missing.mzt", 3, "File not found: ", "t.txt"},
        // A start file that cannot be loaded ends the run at once, wall limit or not.
        {"", "--headless --run-for 8 --wall-limit 1 --text t.txt missing.mzt", 3, "File not found: ", "t.txt"},
        {"", "--headless --turbo --run-for 0.5 empty.hex", 3, "HEX file has no data record: ", ""},
        {"", "--headless --turbo --run-for 0.5 nul.hex", 3, "HEX file has no data record: ", ""},
        {"", "--headless --turbo --run-for 0.5 zeros.mzt", 3, "MZT file unusable: the header is empty", ""},
        {"", "--headless --turbo --run-for 0.5 zeros.mtw", 3, "MTW file unusable: the header is empty", ""},
        {nobody, "--headless --turbo --run-for 0.5 secret.mzt", 3, "Permission denied: ", ""},
    });
}

TEST_F(ProgramExit, OutputsNotWrittenAndTextsNotSeenGiveOne) {
    expectExits({
        {"", "--headless --turbo --run-for 0.5 --text /nonexistent/t.txt", 1, "cannot write /nonexistent/t.txt: ", ""},
        {"", "--headless --turbo --run-for 0.5 --save-snapshot /nonexistent/s.vexo", 1,
         "cannot write /nonexistent/s.vexo: ", ""},
        {"", "--headless --turbo --run-for 0.5 --record-wav /nonexistent/s.wav", 1,
         "cannot write /nonexistent/s.wav: ", ""},
        {"", "--headless --turbo --run-for 0.5 --screenshot-at 0.2:/nonexistent/a.png", 1, "/nonexistent/a.png", ""},
        {"", "--headless --turbo --run-for 0.5 --expect-text 'Press F' --expect-text NOT-THERE", 1,
         "expected text not on the screen: \"NOT-THERE\"", ""},
        // A script still waiting at the end never typed what came after the wait.
        {"", "--headless --turbo --run-for 0.5 --keys '{WAITTEXT NEVER THERE}A' --text t.txt", 1,
         "the key script was still waiting for \"NEVER THERE\" at the end of the run", "t.txt"},
    });
}

TEST_F(ProgramExit, RunsEndAtTheirTimeTheWallLimitOrASignal) {
    expectExits({
        {"", "--headless --turbo --run-for 0.5 --text t.txt", 0, "", "t.txt"},
        {"", "--headless --turbo --run-for 100000 --wall-limit 1 --text t.txt", 4, "wall limit", "t.txt"},
        {"timeout --preserve-status -s TERM 1.5 ", "--headless --text t.txt", 143, "", "t.txt"},
        {"timeout --preserve-status -s INT 1.5 ", "--headless --text t.txt --save-snapshot s.vexo", 130, "", "s.vexo"},
        {"timeout --preserve-status -s HUP 1.5 ", "--headless --text t.txt", 129, "", "t.txt"},
        {"HOME=. XDG_CONFIG_HOME=./config QT_QPA_PLATFORM=offscreen timeout --preserve-status -s TERM 3 ", "", 143, "",
         ""},
    });
}

TEST_F(Program, ScreenshotsDuringTheRunAndFrameHash) {
    const ProgramRun r = runProgram(
        "--headless --turbo --run-for 1 --screenshot-at 0.5:a.png --screenshot-at 0.9:b.png --frames-hash "
        "--screenshot end.png",
        folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(folder / "a.png").substr(1, 3), "PNG");
    EXPECT_TRUE(readFile(folder / "b.png") == readFile(folder / "end.png"));  // the menu stands still
    const std::string hash = r.out;
    ASSERT_EQ(hash.size(), 12u + 16u + 1u) << hash;
    EXPECT_EQ(hash.substr(0, 12), "frames-hash ");
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef", 12), 28u) << hash;
    // Another picture gives another hash; the same picture the same one.
    EXPECT_NE(runProgram("--headless --turbo --run-for 1 --colour --frames-hash", folder).out, hash);
    EXPECT_EQ(runProgram("--headless --turbo --run-for 1 --frames-hash", folder).out, hash);
}

// The same command gives the same bytes: paced or in turbo, on a quiet or a
// loaded host.
TEST_F(Program, RunsAreByteIdenticalWhateverTheHostLoad) {
    const std::string demo = std::string(VEXO_SOURCE_DIR) + "/samples/demo.mzt";
    const auto run = [&](const std::string& name, const std::string& extra) {
        fs::create_directories(folder / name);
        const ProgramRun r = runProgram(
            "--headless --run-for 4.5 " + extra +
                " --keys '{WAITTEXT PRESS ANY KEY} {WAIT 0.5}10 PRINT \"A+B\";(2*3)' --text t.txt --screenshot s.png "
                "--record-wav s.wav --save-snapshot s.vexo --screenshot-at 1.25:m.png '" +
                demo + "'",
            folder / name);
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    };
    run("turbo", "--turbo");
    {
        // Two busy loops take the host's processors while the second run goes.
        std::vector<pid_t> loads;
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            loads.push_back(pid);
        }
        run("loaded", "--turbo");
        for (pid_t pid : loads) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    run("paced", "");
    for (const char* file : {"t.txt", "s.png", "s.wav", "s.vexo", "m.png"}) {
        const std::string first = readFile(folder / "turbo" / file);
        EXPECT_GT(first.size(), 0u) << file;
        EXPECT_TRUE(readFile(folder / "loaded" / file) == first) << file << " differs under load";
        EXPECT_TRUE(readFile(folder / "paced" / file) == first) << file << " differs paced";
    }
    EXPECT_NE(readFile(folder / "turbo" / "t.txt").find("10 PRINT \"A+B\";(2*3)"), std::string::npos)
        << readFile(folder / "turbo" / "t.txt");
}

#ifdef KEYECHO_PROGRAM
// A 300-key BASIC listing typed with --type-file into a stand-in for the
// machine's BASIC (the key echo program, its code tables the measured
// matrix), in turbo and paced: the program receives every key once, in
// order, both times.
TEST_F(Program, TypeFileTypesAListingWholePacedAndInTurbo) {
    // The program at 0, its code tables at 4000h (plain, SHIFT, KANA, KANA+SHIFT,
    // GRPH, GRPH+SHIFT, SFT LOCK, SFT LOCK+SHIFT; 96 bytes each); it writes
    // the codes it takes from 8000h on, the next free place kept at 7FF0h.
    std::vector<uint8_t> body;
    {
        std::ifstream in(KEYECHO_PROGRAM, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(body.empty());
    body.resize(0x4000 + 8 * 96, 0);
    const char* modes[] = {"plain", "SHIFT", "KANA", "KANA+SHIFT", "GRPH", "GRPH+SHIFT", "SFT LOCK", "SFT LOCK+SHIFT"};
    for (const FactRow& r : keyboardFacts("matrix.tsv")) {
        if (r[4].size() != 2) continue;
        const auto table = std::find(std::begin(modes), std::end(modes), r[3]) - modes;
        ASSERT_LT(table, 8) << r[3];
        body[0x4000 + table * 96 + std::stoi(r[0]) * 8 + std::stoi(r[1])] =
            static_cast<uint8_t>(std::stoi(r[4], nullptr, 16));
    }
    std::vector<uint8_t> tape(128, 0);
    tape[0] = 0x01;
    const char name[] = "KEYECHO\r";
    std::copy(name, name + 8, tape.begin() + 1);
    tape[0x12] = static_cast<uint8_t>(body.size());
    tape[0x13] = static_cast<uint8_t>(body.size() >> 8);
    tape.insert(tape.end(), body.begin(), body.end());
    std::ofstream(folder / "keyecho.mzt", std::ios::binary)
        .write(reinterpret_cast<const char*>(tape.data()), static_cast<std::streamsize>(tape.size()));
    std::string listing;
    for (int line = 10; listing.size() < 300; line += 10)
        listing += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\";A$(" +
                   std::to_string(line / 10) + ")*2:GOTO 10\n";
    std::ofstream(folder / "listing.txt") << listing;

    constexpr size_t mainRamInSnapshot = 25 + 48 + 2352 + 4888 + 28;  // the blocks before main RAM
    for (const std::string speed : {"--turbo", ""}) {
        SCOPED_TRACE(speed);
        const ProgramRun r =
            runProgram("--headless " + speed +
                           " --key-hold 15 --run-for 32 --type-file listing.txt --save-snapshot s.vexo keyecho.mzt",
                       folder);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string snapshot = readFile(folder / "s.vexo");
        ASSERT_GT(snapshot.size(), mainRamInSnapshot + 0x10000);
        const auto ram = [&](size_t address) { return static_cast<uint8_t>(snapshot[mainRamInSnapshot + address]); };
        const size_t end = ram(0x7FF0) | ram(0x7FF1) << 8;
        ASSERT_GE(end, 0x8000u);
        std::string got;
        for (size_t a = 0x8000; a < end; ++a) got += ram(a) == 0x0D ? '\n' : static_cast<char>(ram(a));
        EXPECT_EQ(got, listing);
    }
}
#endif

}  // namespace
}  // namespace vexo::test
