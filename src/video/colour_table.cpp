/*
 * Computes the colours through which the host shows the frame. Four palette tables start as
 * template copies and take in the current text and background colour numbers; one is picked by
 * monitor type, priority and port A bit 4, adjusted for hidden planes and blanking, dimmed behind
 * the information page and stored as host colours. Palettes, colour table and frame storage are
 * worked on under viewMutex; the helpers and frameColourTable rely on the caller's lock. The
 * display commands only change state and raise requests, leaving the colours to a later
 * updateColourTable.
 */
#include "video/colour_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "video/frame_render.h"
#include "video/info_screen.h"

namespace vexo {

namespace {

struct Colour {
    uint8_t blue, green, red;
};

// Colour numbers 0-7 as the display shows them.
constexpr Colour colourRows[8] = {
    {0x01, 0x01, 0x02},  // black
    {0xFD, 0x01, 0x01},  // blue
    {0x01, 0x01, 0xFD},  // red
    {0xFD, 0x01, 0xFD},  // magenta
    {0x01, 0xFD, 0x01},  // green
    {0xFD, 0xFE, 0x01},  // cyan
    {0x01, 0xFD, 0xFE},  // yellow
    {0xFD, 0xFD, 0xFD},  // white
};
constexpr Colour white = colourRows[7];
constexpr Colour greenDot = {0x01, 0xFD, 0x01};
constexpr Colour dark = {0x01, 0x01, 0x01};

// Text colours 0-15: rows 0-7, white, rows 1-7 again.
constexpr Colour textColourTable(uint32_t n) {
    n &= 15;
    return n < 8 ? colourRows[n] : n == 8 ? white : colourRows[n - 8];
}

// Background colours 0-15: rows 0-7, then white.
constexpr Colour backgroundTable(uint32_t n) {
    n &= 15;
    return n < 8 ? colourRows[n] : white;
}

// Tables 0 and 1 are the normal and reverse green display, 2 and 3 the colour display with text or
// graphics in front. Index bit 3 means text: table 2 has white in all of 8-15, while in table 3
// entry 8 is text alone and 9-15 repeat the graphics colours.
constexpr std::array<std::array<Colour, 16>, 4> templateColours = [] {
    std::array<std::array<Colour, 16>, 4> t{};
    t[0][0] = {0x01, 0x01, 0x02};
    t[1][0] = {0x01, 0xFD, 0x02};
    for (int k = 1; k < 16; ++k) {
        t[0][k] = greenDot;
        t[1][k] = dark;
    }
    for (int k = 0; k < 8; ++k) t[2][k] = t[3][k] = colourRows[k];
    for (int k = 8; k < 16; ++k) t[2][k] = white;
    t[3][8] = white;
    for (int k = 9; k < 16; ++k) t[3][k] = colourRows[k - 8];
    return t;
}();

Colour entryOf(const uint8_t* e) { return {e[0], e[1], e[2]}; }

void storeEntry(uint8_t* e, Colour c) {
    e[0] = c.blue;
    e[1] = c.green;
    e[2] = c.red;
    e[3] = 0;
}

uint32_t hostColour(Colour c) {
    return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}

// Step shared by createFrame and updateColourTable: the entries that follow
// the colour numbers of the text and the background.
void applyColourNumbers(MachineContext& m) {
    // In table 3 only entry 8 takes the text colour, since 9-15 have graphics in front; in table 2
    // text covers graphics, so all of 8-15 take it.
    storeEntry(m.palettes[3][8], textColourTable(m.textColour));
    storeEntry(m.palettes[3][0], textColourTable(m.backgroundColour));
    storeEntry(m.palettes[2][0], backgroundTable(m.backgroundColour));
    for (int k = 8; k < 16; ++k) storeEntry(m.palettes[2][k], textColourTable(m.textColour));
}

// Nonzero as soon as one plane in the dot's bit set k is visible: k = 5 with only plane 3 shown
// gives 0xFF.
uint8_t planeShownMask(const MachineContext& m, int k) {
    uint8_t mask = 0;
    if (k & 1) mask |= m.plane1Shown;
    if (k & 2) mask |= m.plane2Shown;
    if (k & 4) mask |= m.plane3Shown;
    return mask;
}

// Plane 1 carries blue, plane 2 red and plane 3 green; a hidden plane's component falls back to
// the background in T[0]. With only plane 2 hidden over black, magenta (k = 3) becomes {0xFD,
// 0x01, 0x02}, which looks blue.
void colourDisplay(const MachineContext& m, Colour* T, const Colour* P) {
    for (int k = 1; k < 8; ++k) {
        T[k].red = m.plane2Shown ? P[k].red : T[0].red;
        T[k].green = m.plane3Shown ? P[k].green : T[0].green;
        T[k].blue = m.plane1Shown ? P[k].blue : T[0].blue;
    }
    if (m.graphicsFront != 1) return;
    auto front = [](uint8_t graphics, uint8_t text) { return graphics != 0 ? graphics : text; };
    for (int k = 1; k < 8; ++k) {
        // Dots of hidden planes are no graphics: the text shows through them.
        if (planeShownMask(m, k) == 0) {
            T[k + 8] = T[8];
            continue;
        }
        T[k + 8] = {front(T[k].blue, T[k + 8].blue), front(T[k].green, T[k + 8].green), front(T[k].red, T[k + 8].red)};
    }
}

void greenDisplay(const MachineContext& m, int t, Colour* T) {
    if (m.graphicsOut == 0 && m.textOut == 0) {
        std::fill(T, T + 16, dark);
        return;
    }
    if (m.graphicsOut == 0 && m.textOut == 1 && t == 0) {
        std::fill(T, T + 8, dark);
        return;
    }
    // Reverse display: dots of a shown plane get green 0 and turn dark, the others get 0xFF and
    // merge with the green background. Entries 8-15 keep the table's dark text.
    if (m.textOut == 1 && t == 1) {
        for (int k = 1; k < 8; ++k) {
            uint8_t mask = m.graphicsOut == 1 ? planeShownMask(m, k) : 0;
            T[k].green = static_cast<uint8_t>(~mask);
        }
        return;
    }
    std::fill(T + 9, T + 16, greenDot);
    const IoLatches& latches = *m.ioLatches;
    for (int k = 1; k < 8; ++k) {
        // The MZ-80B latch holds its plane bits one place higher, hence the shift: F4 = 0x04 gives
        // 2, which lights k = 2, 3, 6 and 7.
        bool lit = m.machineMode.load() == 1 ? ((latches.latchF4 >> 1) & k & 3) != 0 : (latches.latchF6 & k) != 0;
        T[k] = lit ? greenDot : dark;
    }
}

// Dimmed colours behind the pause / information page: dark components are
// lifted to at least 65, bright ones lowered by 120 (at least 60).
uint8_t dimmed(uint8_t c) {
    // With c at most 5 the first branch always yields 65, so 0x01 and 0x02 end up as the same
    // shade. 0xFD becomes 133, and values from 6 to 180 all give 60.
    int v = c <= 5 ? std::max(c + 60, 65) : std::max(c - 120, 60);
    return static_cast<uint8_t>(v);
}

}  // namespace

// The header's extern declaration gives this constant external linkage; constexpr alone would keep
// it local to this file.
constexpr PaletteTemplate paletteTemplate = [] {
    PaletteTemplate p{};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 16; ++k) {
            p.entries[t][k][0] = templateColours[t][k].blue;
            p.entries[t][k][1] = templateColours[t][k].green;
            p.entries[t][k][2] = templateColours[t][k].red;
        }
    return p;
}();

void copyPaletteTemplate(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    // This also overwrites the text and background colours merged in earlier; they return with the
    // next applyColourNumbers.
    std::memcpy(m.palettes, paletteTemplate.entries, sizeof(paletteTemplate.entries));
}

int colourTableIndex(MachineContext& m) {
    if (m.colourMonitor.load() != 0) return 2 + (m.graphicsFront ? 1 : 0);
    return (m.ioLatches->latchE0 & 0x10) == 0 ? 1 : 0;
}

uint8_t* createFrame(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    if (!m.video->frameStorage)
        m.video->frameStorage = std::make_unique<uint8_t[]>(frameSize);  // zero-filled: all black
    m.frameImage = m.video->frameStorage.get();
    applyColourNumbers(m);
    const int t = colourTableIndex(m);
    // These are plain palette colours without hidden planes, blanking or dimming;
    // updateColourTable has to run to bring those in.
    for (int k = 0; k < 16; ++k) m.video->colourTable[k] = hostColour(entryOf(m.palettes[t][k]));
    for (int k = 16; k < 32; ++k) m.video->colourTable[k] = hostColour(white);
    m.video->colourTable[32] = 0xFFFFFF;
    for (int k = 33; k < 48; ++k) m.video->colourTable[k] = hostColour({0x99, 0x99, 0xFD});
    for (int k = 48; k < colourTableSize; ++k) m.video->colourTable[k] = m.video->colourTable[k % 16];
    return m.frameImage;
}

void destroyFrame(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    // Cleared under the same lock as the storage, so a reader holding viewMutex cannot pick up a
    // pointer to freed pixels.
    m.frameImage = nullptr;
    m.video->frameStorage.reset();
}

void updateColourTable(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    const int t = colourTableIndex(m);
    applyColourNumbers(m);
    Colour P[16], T[16];
    for (int k = 0; k < 16; ++k) P[k] = T[k] = entryOf(m.palettes[t][k]);
    if (m.colourMonitor.load() != 0)
        colourDisplay(m, T, P);
    else
        greenDisplay(m, t, T);
    // Dimming works on the colours just computed, so what is hidden stays
    // hidden (black stays level with black) behind the page.
    const bool dim = infoPageShown(m);
    // Dimmed colours go only into the colour table and the palettes keep full strength, so
    // repeated updates do not dim further.
    for (int k = 0; k < 16; ++k) {
        Colour c = T[k];
        if (dim) c = {dimmed(c.blue), dimmed(c.green), dimmed(c.red)};
        m.video->colourTable[k] = hostColour(c);
    }
}

const uint32_t* frameColourTable(MachineContext& m) { return m.video->colourTable; }

void restartView(MachineContext& m) {
    if (m.machineMode.load() == 1)
        selectRenderer80b(m, m.physicalView.load(), 1);
    else
        selectRenderer2000(m, m.physicalView.load(), 1);
    m.plane3Dirty = m.plane2Dirty = m.plane1Dirty = m.textDirty = 1;
    m.host().requestRepaint();
    m.repaintRequest = 1;
    m.refreshRequest = 1;
}

void selectColourDisplay(MachineContext& m) {
    m.colourMonitor = 1;
    m.repaintRequest = m.refreshRequest = 1;
}

void selectGreenDisplay(MachineContext& m) {
    m.colourMonitor = 0;
    m.repaintRequest = m.refreshRequest = 1;
}

void togglePhysicalView(MachineContext& m) {
    m.repaintRequest = m.refreshRequest = 1;
    // Must flip before restartView, which reads physicalView to choose the renderer.
    m.physicalView = static_cast<uint8_t>((m.physicalView.load() + 1) & 1);
    restartView(m);
}

}  // namespace vexo
