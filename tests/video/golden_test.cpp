// Golden images: a machine state with text in 80 and 40 columns and all three
// planes, fully repainted and shown through the colour table, compared with
// the committed reference images in golden/. Set VEXO_UPDATE_GOLDEN=1 to
// write new references after an intended change.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/machine_context.h"
#include "video/font.h"
#include "video/refresh.h"
#include "video_fixture.h"

namespace vexo::test {
namespace {

// Turns frame bytes into a binary PPM. Each byte is an index into the 256-entry table, so no value
// can run past it, and the entry goes out high byte first because PPM wants red, green, blue. The
// header takes 15 bytes, so a mismatch reported at byte 1935 is pixel (1935 - 15) / 3 = 640, the
// first of the second row.
std::vector<uint8_t> ppm(const uint8_t* frame, const std::array<uint32_t, 256>& table) {
    const std::string header = "P6\n640 400\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int i = 0; i < frameSize; ++i) {
        const uint32_t c = table[frame[i]];
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class GoldenTest : public VideoFixture {
protected:
    // A failed assertion here keeps the test body from running, so an image is never composed with
    // the 200-line font.
    void SetUp() override {
        VideoFixture::SetUp();
        loadFonts(m, VEXO_ASSETS_DIR "/");
        ASSERT_EQ(m.font400, 1u);
    }

    // Stores each code before calling the hook, which draws from text memory. The caller works out
    // the position from the column width, so latchE8 must already hold that width.
    void text(uint16_t position, const std::string& s) {
        for (unsigned char ch : s) {
            m.textVram[position] = ch;
            textWritten(m, position++);
        }
    }

    // Plane bytes written the way the page handlers do: store, then the hook.
    void plane(int p, uint16_t offset, uint8_t value) {
        uint8_t* memory = p == 1 ? m.graphicsPlane1 : p == 2 ? m.graphicsPlane2 : m.graphicsPlane3;
        memory[offset] = value;
        if (m.machineMode.load() == 1)
            planeWritten80b(m, p, offset, value);
        else
            planeWritten2000(m, p, offset, value);
    }

    void composeMz2000() {
        portOut(m.cpu, 0xF6, 0x07);
        for (int line = 0; line < 200; ++line) {
            plane(1, static_cast<uint16_t>(80 * line + line * 80 / 200), 0xFF);  // a diagonal
            if (line % 40 < 8) plane(2, static_cast<uint16_t>(80 * line + 40 + line / 40), 0xFF);
            for (int col = 60; col < 76; ++col) {
                // Distances are in frame dots from the byte's centre. Lines count double because
                // 200 of them fill 400 rows, so the shape comes out round, with a radius of 60.
                const double dx = (col - 68) * 8 + 4, dy = (line - 100) * 2;
                if (std::hypot(dx, dy) < 60) plane(3, static_cast<uint16_t>(80 * line + col), 0xFF);
            }
        }
        m.ioLatches->latchE8 = 0x20;  // 80 columns
        text(80 * 1 + 2, "80 COLUMNS: ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz");
        text(80 * 2 + 2, "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
        std::string kana, blocks;
        for (int c = 0xA1; c <= 0xDF; ++c) kana.push_back(static_cast<char>(c));
        for (int c = 0x80; c <= 0x9A; ++c) blocks.push_back(static_cast<char>(c));
        text(80 * 4 + 2, kana);
        text(80 * 5 + 2, blocks + "\xE0\xE1");
        // A repaint serves the whole-text request of the port write; the 40-column
        // cells written after it join the 80-column ones already in the frame.
        handlePaint(m);
        // Set directly, not through port E8, so no new whole-text request redraws the earlier
        // cells at this width.
        m.ioLatches->latchE8 = 0x00;  // 40 columns from here on
        text(40 * 14 + 1, "VEXO-TRUN 40 COLUMNS");
        text(40 * 16 + 1, "THE QUICK BROWN FOX 1234567890");
        text(40 * 24 + 30, "LAST ROW");
    }

    // The mode switch must come first: plane() picks its hook from machineMode, and port F4 sets
    // the background colour in MZ-2000 mode.
    void compose80b() {
        enter80b();
        portOut(m.cpu, 0xF4, 0x06);
        for (int line = 0; line < 200; ++line) {
            plane(1, static_cast<uint16_t>(40 * line + line * 40 / 200), 0xF0);
            if (line % 20 < 4) plane(2, static_cast<uint16_t>(40 * line + 30), 0x3C);
        }
        m.ioLatches->latchE8 = 0x20;
        text(80 * 3 + 4, "MZ-80B MODE: 320 x 200 GRAPHICS, EACH DOT DOUBLED");
    }

    // With the variable set to anything, even 0, the reference is rewritten and nothing is
    // compared. A missing reference reads as empty and fails at byte 0.
    void expectGolden(const std::string& name) {
        handlePaint(m);
        const auto actual = ppm(m.frameImage, host.lastColourTable);
        const std::filesystem::path reference = std::filesystem::path(VEXO_GOLDEN_DIR) / (name + ".ppm");
        if (std::getenv("VEXO_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(reference.parent_path());
            writeBytes(reference, actual);
            std::cout << "wrote reference " << reference << "\n";
            return;
        }
        std::ifstream in(reference, std::ios::binary);
        const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (expected == actual) return;
        const std::filesystem::path written = std::filesystem::path(::testing::TempDir()) / (name + "_actual.ppm");
        writeBytes(written, actual);
        // If one image is only the start of the other, this stops at the shorter length.
        size_t first = 0;
        while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
        ADD_FAILURE() << "frame differs from " << reference << " (first at byte " << first
                      << "); actual image written to " << written;
    }
};

TEST_F(GoldenTest, Mz2000GreenDisplay) {
    composeMz2000();
    expectGolden("mz2000_green");
}

// Draws the same scene as the green test, so the two references differ only through the display
// settings.
TEST_F(GoldenTest, Mz2000ColourDisplay) {
    selectColourDisplay(m);
    writeTextColourPort(m, 0xF5, 0x06);  // yellow text in front of black
    composeMz2000();
    expectGolden("mz2000_colour");
}

TEST_F(GoldenTest, Mz80bGreenPhysicalView) {
    compose80b();
    // Comes before expectGolden, whose paint produces the frame and colour table that are
    // compared.
    togglePhysicalView(m);
    expectGolden("mz80b_green_physical");
}

}  // namespace
}  // namespace vexo::test
