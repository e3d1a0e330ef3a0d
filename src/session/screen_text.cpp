/*
 * Turns the screen into lines of text and searches them. With the information page up the rows
 * come from that page, otherwise from the text video memory, whose codes are converted to UTF-8. A
 * search tries the text both in the machine's form and as given.
 */
#include "session/screen_text.h"

#include <mutex>

#include "formats/host_text.h"
#include "machine/machine_context.h"
#include "session/session.h"
#include "video/frame_render.h"
#include "video/info_screen.h"

namespace vexo {

namespace {

constexpr int textRows = 25;

}  // namespace

std::string textScreenDump(Session& session) {
    const MachineContext& m = session.machine;
    std::string out;
    if (infoPageShown(m)) {
        // The information page (Alt+F2, or the pause) is the text the screen
        // shows, over the dimmed machine text: the dump is that page.
        std::lock_guard lock(session.machine.video->viewMutex);
        composeInfoText(session.machine);
        for (int row = 0; row < textRows; ++row) {
            std::string line = infoRow(session.machine, row);
            line.resize(80, ' ');
            // Where char is signed, bytes from 0x80 up are negative and the first test catches
            // them; where it is unsigned, the second does.
            for (char& c : line)
                if (c < 0x20 || c >= 0x7F) c = '.';
            out += line + '\n';
        }
        return out;
    }
    const int columns = (m.ioLatches->latchE8 & 0x20) ? 80 : 40;
    for (int row = 0; row < textRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            // Rows lie one after the other: row 2, column 5 is cell 165 with 80 columns and 85
            // with 40.
            const std::string c = utf8OfMachineCode(m.textVram[columns * row + col]);
            out += c.empty() ? "." : c;
        }
        out += '\n';
    }
    return out;
}

std::string asScreenText(const std::string& text) {
    const MachineText codes = machineTextFromHost(text);
    std::string shown;
    for (char c : codes.codes) {
        const std::string s = utf8OfMachineCode(static_cast<unsigned char>(c));
        // A code without a UTF-8 form is kept as it is, not turned into a dot.
        shown += s.empty() ? std::string(1, c) : s;
    }
    return shown;
}

bool dumpShows(const std::string& dump, const std::string& text) {
    return dump.find(asScreenText(text)) != std::string::npos || dump.find(text) != std::string::npos;
}

bool screenShows(Session& session, const std::string& text) { return dumpShows(textScreenDump(session), text); }

}  // namespace vexo
