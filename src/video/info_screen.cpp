/*
 * Builds a text page of machine state and paints it into the overlay bit of the frame.
 * composeInfoText formats the current settings row by row into infoText, and renderInfoOverlay
 * turns each code into a glyph, or into a blank cell when erasing. Both steps run under viewMutex
 * there, so the page cannot be recomposed by another overlay pass while it is being painted. Text
 * and graphics bits are untouched, so removing the page needs no redraw of those layers.
 */
#include "video/info_screen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "machine/machine_context.h"
#include "video/frame_render.h"

namespace vexo {

namespace {

constexpr int rowChars = 80;
constexpr int pageRows = 25;

// Formats one line into its row, zero-terminated. A long line runs on into
// the following rows, as far as the page buffer reaches.
template <typename... Args>
void putRow(uint8_t* page, int row, const char* format, Args... args) {
    char* out = reinterpret_cast<char*>(page + rowChars * row);
    // The limit is the end of the page, not of the row. Rows are therefore written from top to
    // bottom: text or a terminator that spills over is overwritten by the start of the next row
    // written.
    size_t room = static_cast<size_t>(infoTextSize - rowChars * row);
    // Without arguments the text is passed as data, so a percent sign in it is printed and not
    // taken as a conversion.
    if constexpr (sizeof...(Args) == 0)
        std::snprintf(out, room, "%s", format);
    else
        std::snprintf(out, room, format, args...);
}

// Exactly 1 counts as on; any other value, even a nonzero one, reads OFF.
const char* onOff(uint32_t flag) { return flag == 1 ? "ON" : "OFF"; }

}  // namespace

// 20 spaces, then 55 characters of text: 75 in all.
const char infoCreditLine[] = "                    Vexo-Trun  SHARP MZ-80B/MZ-2000 emulator by its authors";
// sizeof counts the terminator, hence the - 1. With it the line takes 76 of the row's 80 bytes.
static_assert(sizeof(infoCreditLine) - 1 == 75, "the credit line is 75 characters");

void composeInfoText(MachineContext& m) {
    uint8_t* page = m.infoText;
    if (page == nullptr) return;
    // Rows that are not written below, such as row 8 with no tape set, stay at code 0, and infoRow
    // returns them as empty.
    std::memset(page, 0, infoTextSize);
    const IoLatches& l = *m.ioLatches;
    putRow(page, 0, "                 *****  Vexo-Trun System Infomation  *****    [%s]",
           m.machineMode.load() == 1 ? "MZ-80B" : "MZ-2000/2200");
    // Whole MHz only, as the division drops the rest: 5500 kHz prints as 5.
    putRow(page, 2, "        Now Z80 Clock : %d MHz        MAX Z80 Clock : %d MHz", m.cpuClockKhz.load() / 1000,
           static_cast<int32_t>(static_cast<uint32_t>(m.maxClockCount.load() / 10000)));
    putRow(page, 4, "        Cassette tape :");
    putRow(page, 5, "                 Pitch : %d        Threshold : %d ", static_cast<int>(m.tapePitch.load()),
           static_cast<int>(m.tapeThreshold.load()));
    putRow(page, 6, "                 Cassette tape Set %s     %s", m.tapeSet.load() == 1 ? "On." : "None.",
           m.tapeBoost.load() == 1 ? "<<<NOW BOOST LOAD!!>>>" : " ");
    // The extra byte stays 0 because the copy never reaches it.
    char file[currentFileSize + 1] = {};
    std::memcpy(file, m.currentFile, currentFileSize);  // zero-terminated even when full
    putRow(page, 7, "                 Play File : [%s]", file);
    if (m.tapeSet.load() == 1) {
        char name[sizeof m.tapeName] = {};
        {
            // Held just for the copy, so whoever changes the name does not wait for the
            // formatting. The copy omits the last byte of the array, which keeps name terminated.
            std::lock_guard<std::mutex> lock(m.tapeNameMutex);
            std::memcpy(name, m.tapeName, sizeof name - 1);
        }
        // Times are in tenths of a second: 125 prints as 12.5, from 125 / 10 and 125 % 10. A
        // length of 0 leaves out the total.
        const uint32_t at = m.tapePositionTenths.load();
        const uint32_t length = m.tapeLengthTenths.load();
        char where[48];
        if (length > 0)
            std::snprintf(where, sizeof where, "%u.%u s of %u.%u s", at / 10, at % 10, length / 10, length % 10);
        else
            std::snprintf(where, sizeof where, "%u.%u s", at / 10, at % 10);
        // A tape file (.mtw, .mti) has no name of its own: the play file above names it.
        if (name[0] != 0)
            putRow(page, 8, "                 Tape : [%s]  Position : %s", name, where);
        else
            putRow(page, 8, "                 Tape Position : %s", where);
    }
    putRow(page, 9, "        Font Select : [%s]",
           m.font400 == 1 ? "Vexo-Trun 400 Line Font" : "Vexo-Trun 200 Line Font");
    putRow(page, 11, "                                %s", m.paused.load() == 1 ? "*****  P A U S E  *****" : " ");
    putRow(page, 13, "        Vexo-Trun Graphics & Text Infomation");
    putRow(page, 14, "             Display Mode : %s",
           m.colourMonitor.load() == 1 ? "Color Display Mode" : "Green Display Mode");
    putRow(page, 15, "             Internal Green Display Graphics Out %s", onOff(m.graphicsOut));
    putRow(page, 16, "                                    Text Out %s", onOff(m.textOut));
    putRow(page, 17, "             Optional Color Display Attributes is %s",
           m.graphicsFront == 1 ? "GRAPHICS Front" : "TEXT Front");
    putRow(page, 18, "                                    TEXT Front Color [%d]  BACK Color [%d]",
           static_cast<int>(m.textColour), static_cast<int>(m.backgroundColour));
    // Read once so that both tests see the same value: 0 is silent, 2 is PWM, and any other value
    // is shown as music.
    const uint8_t sound = m.soundMode.load();
    if (sound != 0)
        putRow(page, 19, "        SOUND Mode [%s]", sound == 2 ? "PWM Mode" : "MUSIC Mode");
    else
        putRow(page, 19, "        SOUND Mode [Silent Mode]");
    putRow(page, 21, "        I/O Ports:");
    putRow(page, 22, "           0xE0   0xE1  0xE2  0xE8  0xF4  0xF5  0xF6  0xF7");
    // The values must stay in the order of the port names in row 22, since only the spacing ties
    // them together.
    putRow(page, 23, "            %02X     %02X    %02X    %02X    %02X    %02X    %02X    %02X", l.latchE0.load(),
           l.latchE1.load(), l.latchE2.load(), l.latchE8.load(), l.latchF4.load(), l.latchF5.load(), l.latchF6.load(),
           l.latchF7.load());
    putRow(page, 24, infoCreditLine);
}

void renderInfoOverlay(MachineContext& m, uint32_t draw) {
    std::lock_guard lock(m.video->viewMutex);
    // Composed even when erasing, so infoText is up to date for infoRow after either call.
    composeInfoText(m);
    if (m.infoText == nullptr) return;
    // Erasing paints a blank cell rather than the font's code 0, so a font
    // with dots at code 0 cannot leave the page behind.
    static const uint8_t blank[16] = {};
    for (int row = 0; row < pageRows; ++row)
        for (int col = 0; col < rowChars; ++col) {
            // All 2000 cells are painted, including those with code 0, so a text that became
            // shorter leaves nothing of its old characters behind.
            const uint8_t* glyph = draw == 1 ? m.fontGlyphs[m.infoText[rowChars * row + col]] : blank;
            // A row is 16 frame lines high and a cell 8 pixels wide: row 1, column 2 starts at
            // 10256.
            paintInfoGlyph(m, glyph, static_cast<uint32_t>(10240 * row + 8 * col));
        }
}

// A completely filled row has no code 0; the search then ends at the row's edge and all 80
// characters are returned.
std::string infoRow(MachineContext& m, int row) {
    if (m.infoText == nullptr || row < 0 || row >= pageRows) return {};
    const uint8_t* text = m.infoText + rowChars * row;
    return std::string(text, std::find(text, text + rowChars, uint8_t{0}));
}

}  // namespace vexo
