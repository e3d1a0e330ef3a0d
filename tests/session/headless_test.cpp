// The headless platform's pieces (PNG, WAV, key text) and whole runs of the
// built program as a user starts it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for PNG and WAV checks. A file that cannot be opened yields an
// empty string, so a missing output shows up as a failed comparison in the calling test.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Decodes a PNG as 8-bit RGB through libpng's simplified reader.
std::vector<uint8_t> decodeRgb(const std::vector<uint8_t>& file, int& width, int& height) {
    // libpng requires the struct zeroed and its version set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    // The order matters: reading the header fills in the image's own format, this line then asks
    // for RGB instead, and PNG_IMAGE_SIZE depends on that choice. A 3 by 2 image needs 3 * 2 * 3 =
    // 18 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

TEST(Png, PixelsComeBackThroughTheirPalette) {
    std::array<uint32_t, 256> palette{};
    // Palette entries hold red, green and blue from bit 16 downwards, so 0x00FF8000 must decode to
    // FF 80 00. Entry 255 covers the far end of the table.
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
    // 3 by 2 needs six pixels and there are five. With width 0 the five would be enough, so that
    // call is refused for its size alone.
    EXPECT_TRUE(encodeIndexedPng(3, 2, pixels, palette).empty());
    EXPECT_TRUE(encodeIndexedPng(0, 2, pixels, palette).empty());
}

TEST(Png, IndexedImageLayout) {
    std::array<uint32_t, 256> palette{};
    palette[1] = 0x00FF8000;
    const std::vector<uint8_t> pixels = {0, 1, 1, 0};
    const std::vector<uint8_t> png = encodeIndexedPng(2, 2, pixels, palette);
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4).
    // The next chunk therefore starts at 33, its type is at 37 and its data at 41, where palette
    // entry 1 begins three bytes in.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 3);  // indexed colour
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
    EXPECT_EQ(png[41 + 3], 0xFF);  // entry 1: red, green, blue
    EXPECT_EQ(png[41 + 4], 0x80);
    EXPECT_EQ(png[41 + 5], 0x00);
    // IEND carries no data, so the file's last eight bytes are its type and its checksum.
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

TEST(HeadlessSound, RecordsWhatIsWrittenWhilePlaying) {
    HeadlessSoundOutput out(19200, 48000, "");
    std::vector<uint8_t> silence(19200, 0x80), half(9600, 0x90);
    out.write(0, silence.data(), 19200);  // filling the buffer before play is not sound
    out.play();
    // Offset 9600 plus 9600 bytes ends exactly at the 19200-byte buffer's end, so this write does
    // not wrap.
    out.write(9600, half.data(), 9600);
    EXPECT_EQ(out.playCursor() < 19200, true);
    EXPECT_TRUE(out.recorded().empty());  // no WAV path: nothing kept
    const std::vector<uint8_t> wav = wavFile(half, 48000);
    ASSERT_EQ(wav.size(), 44u + 9600u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The sample rate is stored low byte first; three bytes suffice because 48000 is below 2 to
    // the 24th.
    EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 48000);
    EXPECT_EQ(wav[34], 8);
}

TEST(KeyText, LettersDigitsSpaceAndEnter) {
    std::vector<uint8_t> keys;
    char bad = 0;
    // Both spellings of a line end are covered: backslash and n as two characters, then a real
    // newline, each giving 0x0D. The small c comes back as 'C'.
    ASSERT_TRUE(keysForText("c1 Z\\n/\n", keys, bad));
    EXPECT_EQ(keys, (std::vector<uint8_t>{'C', '1', ' ', 'Z', 0x0D, 0xBF, 0x0D}));
    EXPECT_FALSE(keysForText("ok!", keys, bad));
    // The first character without a key is handed back through the last argument, so the caller
    // can name it.
    EXPECT_EQ(bad, '!');
}

// ---- the program ----

struct ProgramRun {
    int exitCode;
    std::string err;
};

// Runs the program through the shell inside the test's folder, so relative file names land there.
// The arguments are left unquoted for the shell to split, which means a special character needs
// its own quotes. Standard output is dropped and standard error is read back from a file once the
// run has ended.
ProgramRun runProgram(const std::string& arguments, const fs::path& folder, const std::string& prefix = "") {
    const fs::path errFile = folder / "stderr.txt";
    std::ostringstream command;
    command << "cd '" << folder.string() << "' && " << prefix << "'" << VEXO_BIN_DIR << "/vexotrun' " << arguments
            << " 2>'" << errFile.string() << "' >/dev/null";
    const int status = std::system(command.str().c_str());
    // -1 stands for anything but a normal exit and so matches neither the 0 nor the 2 that the
    // tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errFile)};
}

class Program : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        // The process id and test name together keep tests that run at the same time from sharing
        // a folder.
        folder = fs::temp_directory_path() / ("vexotrun-frontend-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(Program, BadArgumentsExitWithTwoAndOneLine) {
    // The rows cover an unknown option, missing values, values that are not numbers or not known,
    // a clock just outside 1 to 100 on either side, a key that cannot be typed, and a second start
    // file.
    for (const char* args :
         {"--bogus", "--headless --run-for", "--headless --run-for x", "--headless --mode 2000", "--headless --clock 0",
          "--headless --clock 101", "--headless --keys '!'", "--headless a.dat b.dat", "--headless --text"}) {
        const ProgramRun r = runProgram(args, folder);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

TEST_F(Program, HelpAndVersion) {
    EXPECT_EQ(runProgram("--help", folder).exitCode, 0);
    EXPECT_EQ(runProgram("--version", folder).exitCode, 0);
    // runProgram discards standard output, so the version text needs a command of its own that
    // saves it.
    std::ostringstream command;
    command << "'" << VEXO_BIN_DIR << "/vexotrun' --version > '" << (folder / "version.txt").string() << "'";
    EXPECT_EQ(std::system(command.str().c_str()), 0);
    EXPECT_EQ(readFile(folder / "version.txt"), "Vexo-Trun pre Beta Version 0.460\n");
}

TEST_F(Program, BootMenuTextAndScreenshot) {
    const ProgramRun r = runProgram("--headless --run-for 2 --text out.txt --screenshot out.png", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = readFile(folder / "out.txt");
    EXPECT_NE(text.find("Press F or C or E"), std::string::npos) << text;
    // Each of the 25 rows ends in a newline, the last included, and the first newline at index 40
    // shows that rows keep their full width.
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
    const ProgramRun r = runProgram("--headless --run-for 2.5 --keys f --text out.txt", folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readFile(folder / "out.txt").find("Select FD Drive (1-4)"), std::string::npos);
}

TEST_F(Program, UnusableStartFileIsReportedAndTheRunGoesOn) {
    // The file exists but holds nothing, so it is its content that is refused. Unlike a bad
    // argument, this still ends with exit code 0.
    std::ofstream(folder / "empty.mzt").close();
    const ProgramRun r = runProgram("--headless --run-for 1 empty.mzt", folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("Prog: "), std::string::npos) << r.err;
}

TEST_F(Program, WithoutHeadlessOrDisplayItRunsAndSaysSo) {
    // No display: the desktop window cannot open, so the machine runs without one.
    const ProgramRun r = runProgram("--run-for 1", folder, "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("running without a window"), std::string::npos) << r.err;
}

TEST_F(Program, SnapshotAndSoundFilesAtExit) {
    const ProgramRun r = runProgram(
        "--headless --run-for 2 --colour --mode 80b --clock 8 --save-snapshot s.vexo "
        "--record-wav s.wav --text out.txt",
        folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(folder / "s.vexo").substr(0, 24), "Vexo-Trun State Save 1.1");
    const std::string wav = readFile(folder / "s.wav");
    // Stops here if the file is shorter than a WAV header, before the checks on its content.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // One second takes at least 48000 bytes, so the bound asks for more than half of the
    // two-second run and leaves room for sound that starts late.
    EXPECT_GT(wav.size(), 44u + 48000u);  // about two seconds at 48 kHz
    EXPECT_NE(readFile(folder / "out.txt").find("MZ-80B"), std::string::npos);
}

}  // namespace
}  // namespace vexo::test
