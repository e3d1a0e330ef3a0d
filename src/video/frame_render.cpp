/*
 * Keeps the frame in step with graphics and text memory by replacing single bits in eight pixels
 * at a time. A byte written to video memory passes through a hook that asks for a refresh, and a
 * shown byte or cell is painted at once and recorded in the dirty region. Whole-layer redraws walk
 * all of a layer's memory instead and leave the region alone. The renderer and glyph painters are
 * swappable function pointers, set by machine, view and font; nested calls take viewMutex again.
 */
#include "video/frame_render.h"

#include <array>
#include <atomic>
#include <cstring>

#include "machine/machine_context.h"

namespace vexo {

namespace {

// Pixel bits of the frame.
constexpr uint8_t textBit = 0x08;
constexpr uint8_t overlayBit = 0x10;
// Multiplying by a value below 256 copies it into all eight bytes: times 7 gives 0x07 in each, the
// mask of three plane bits.
constexpr uint64_t eachByte = 0x0101010101010101ull;

constexpr int planeBytes2000 = 16000;
constexpr int planeBytes80b = 8000;
// Steps in frame offsets: a text row is 16 frame lines of 640 pixels, hence 10240.
constexpr uint32_t cellStride80 = 8, cellStride40 = 16, rowStride = 10240;

// Eight pixels are handled as one 64-bit word: byte k of the word is pixel
// o + k. The tables below turn a byte of dots into such a word (each pixel
// byte 0 or 1), built through memory so they hold for either host byte order.
struct SpreadTables {
    uint64_t lsbFirst[256];        // graphics byte: pixel k = bit k
    uint64_t msbFirst[256];        // glyph row: pixel k = bit 7 - k
    uint64_t lsbFirstDoubled[16];  // nibble, each dot twice: pixels 2j, 2j+1 = bit j
    uint64_t msbFirstDoubled[16];  // nibble, each dot twice: pixels 2j, 2j+1 = bit 3 - j
    uint64_t bitMask[256];         // the pixel bit(s) given, in all eight pixels

    // For b = 0x01, lsb has its 1 at pixel 0 and msb at pixel 7.
    SpreadTables() {
        for (int b = 0; b < 256; ++b) {
            uint8_t lsb[8], msb[8], mask[8];
            for (int k = 0; k < 8; ++k) {
                lsb[k] = static_cast<uint8_t>((b >> k) & 1);
                msb[k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
                mask[k] = static_cast<uint8_t>(b);
            }
            std::memcpy(&lsbFirst[b], lsb, 8);
            std::memcpy(&msbFirst[b], msb, 8);
            std::memcpy(&bitMask[b], mask, 8);
        }
        for (int b = 0; b < 16; ++b) {
            uint8_t lsb[8], msb[8];
            for (int j = 0; j < 4; ++j) {
                // Bit j fills two neighbouring pixels: b = 2 sets pixels 2 and 3 here, but 4 and 5
                // in the msb table.
                lsb[2 * j] = lsb[2 * j + 1] = static_cast<uint8_t>((b >> j) & 1);
                msb[2 * j] = msb[2 * j + 1] = static_cast<uint8_t>((b >> (3 - j)) & 1);
            }
            std::memcpy(&lsbFirstDoubled[b], lsb, 8);
            std::memcpy(&msbFirstDoubled[b], msb, 8);
        }
    }
};

// Filled during static initialisation, so no static initialiser in another source file may rely on
// it for painting.
const SpreadTables spread;

inline uint64_t load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Sets pixel bit `bit` of the eight pixels at p to the 0/1 bytes of `dots`.
inline void setBit8(uint8_t* p, uint64_t dots, uint8_t bit) {
    // The old bit is cleared first so that a 0 dot erases. The product cannot carry between
    // pixels, because each byte of dots is 0 or 1 and bit fits in a byte.
    store8(p, (load8(p) & ~spread.bitMask[bit]) | dots * bit);
}

inline uint8_t planeMaskBit(int plane) { return static_cast<uint8_t>(1u << (plane - 1)); }

// ---- the four plane renderers ----

template <bool physical>
void renderByte2000(VideoState& v, uint8_t* frame, uint32_t n, uint8_t value, uint8_t bit) {
    uint32_t o = v.frameMap[n];
    // The end offset is pixel 7 of the second frame line (640 + 7), so the region spans both lines
    // even in the physical view, which paints one.
    v.dirtyRegion.add(o, o + 647, o % 640, (o + 7) % 640);
    uint64_t dots = spread.lsbFirst[value];
    setBit8(frame + o, dots, bit);
    if (!physical) setBit8(frame + o + 640, dots, bit);
}

template <bool physical>
void renderByte80b(VideoState& v, uint8_t* frame, uint32_t n, uint8_t value, uint8_t bit) {
    uint32_t o = v.frameMap[n];
    // o + 647 still falls on the second frame line, which is what blitDirtyWindow derives from it;
    // the full width of 16 pixels comes from the column pair ending at o + 15.
    v.dirtyRegion.add(o, o + 647, o % 640, (o + 15) % 640);
    // Bit 0 is the leftmost dot, so the low nibble goes left: 0x12 lights pixels 2 and 3 from its
    // low nibble, then 8 and 9 from its high one.
    uint64_t left = spread.lsbFirstDoubled[value & 15], right = spread.lsbFirstDoubled[value >> 4];
    setBit8(frame + o, left, bit);
    setBit8(frame + o + 8, right, bit);
    if (!physical) {
        setBit8(frame + o + 640, left, bit);
        setBit8(frame + o + 648, right, bit);
    }
}

// ---- glyph painters ----

void glyph80Font200(uint8_t* frame, const uint8_t* g, uint32_t o, int view, uint8_t bit) {
    // Each of the 8 rows owns two frame lines, hence the step of 1280; the second line is filled
    // only in the normal view.
    for (uint32_t r = 0; r < 8; ++r) {
        uint64_t dots = spread.msbFirst[g[r]];
        setBit8(frame + o + 1280 * r, dots, bit);
        if (view == 0) setBit8(frame + o + 1280 * r + 640, dots, bit);
    }
}

void glyph80Font400(uint8_t* frame, const uint8_t* g, uint32_t o, int view, uint8_t bit) {
    if (view == 0) {
        for (uint32_t r = 0; r < 16; ++r) setBit8(frame + o + 640 * r, spread.msbFirst[g[r]], bit);
    } else {
        // Only even lines are drawn here, so two glyph rows share one and a dot in either
        // survives: 0x18 and 0x24 give 0x3C.
        for (uint32_t r = 0; r < 16; r += 2) setBit8(frame + o + 640 * r, spread.msbFirst[g[r] | g[r + 1]], bit);
    }
}

// Glyph rows have bit 7 leftmost, so here the high nibble is the left half, the reverse of
// renderByte80b.
inline void setDoubled(uint8_t* p, uint8_t row, uint8_t bit) {
    setBit8(p, spread.msbFirstDoubled[row >> 4], bit);
    setBit8(p + 8, spread.msbFirstDoubled[row & 15], bit);
}

void glyph40Font200(uint8_t* frame, const uint8_t* g, uint32_t o, int view, uint8_t bit) {
    for (uint32_t r = 0; r < 8; ++r) {
        setDoubled(frame + o + 1280 * r, g[r], bit);
        if (view == 0) setDoubled(frame + o + 1280 * r + 640, g[r], bit);
    }
}

void glyph40Font400(uint8_t* frame, const uint8_t* g, uint32_t o, int view, uint8_t bit) {
    if (view == 0) {
        for (uint32_t r = 0; r < 16; ++r) setDoubled(frame + o + 640 * r, g[r], bit);
    } else {
        // Row r alone when its leftmost dot is set, else rows r and r + 1 merged.
        for (uint32_t r = 0; r < 16; r += 2) {
            // With 0x81 over 0x42 the line shows 0x81; with 0x01 over 0x42 it shows 0x43.
            uint8_t row = (g[r] & 0x80) ? g[r] : static_cast<uint8_t>(g[r] | g[r + 1]);
            setDoubled(frame + o + 640 * r, row, bit);
        }
    }
}

// Shared body of renderText80 / renderText40.
void renderText(MachineContext& m, uint32_t position, int view, uint32_t columns) {
    std::lock_guard lock(m.video->viewMutex);
    if (m.textDirty.load() == 0) return;
    // The request is used up even if the output test below then returns, unlike in the graphics
    // redraws, which keep their flags. Text hidden that way needs textDirty set again to appear.
    m.textDirty = 0;
    m.frameChanged = 1;
    if (m.textOut == 0 && m.colourMonitor.load() == 0) return;
    if (m.frameImage == nullptr) return;
    const uint32_t stride = columns == 80 ? cellStride80 : cellStride40;
    // Loaded once, so a whole-screen pass uses the same painter for every cell even if the font
    // selection changes meanwhile.
    GlyphPainter paint = (columns == 80 ? m.video->painter80 : m.video->painter40).load();
    // This path does not grow the dirty region; the full repaint copies the whole frame because
    // frameChanged is set.
    if (position == wholeScreen) {
        for (uint32_t row = 0; row < 25; ++row)
            for (uint32_t col = 0; col < columns; ++col)
                paint(m.frameImage, m.fontGlyphs[m.textVram[columns * row + col]], rowStride * row + stride * col, view,
                      textBit);
        return;
    }
    uint32_t row = position / columns, col = position % columns;
    // Text memory is larger than the screen: positions from 2000 in 80 columns, or from 1000 in
    // 40, have no cell.
    if (row >= 25) return;
    uint32_t o = rowStride * row + stride * col;
    paint(m.frameImage, m.fontGlyphs[m.textVram[position]], o, view, textBit);
    m.video->dirtyRegion.add(o, o + 10240, o % 640, (o + 10240 + stride - 1) % 640);
}

// Any plane other than 1 or 2 reads as plane 3, so callers check the range first.
uint8_t planeShown(const MachineContext& m, int plane) {
    return plane == 1 ? m.plane1Shown : plane == 2 ? m.plane2Shown : m.plane3Shown;
}

std::atomic<uint32_t>& planeDirty(MachineContext& m, int plane) {
    return plane == 1 ? m.plane1Dirty : plane == 2 ? m.plane2Dirty : m.plane3Dirty;
}

}  // namespace

// Sets a complete MZ-2000 normal view with 200-line painters, so every function pointer is
// callable before any select function has run.
VideoState::VideoState() {
    for (uint32_t n = 0; n < planeBytes2000; ++n) frameMap[n] = 1280 * (n / 80) + 8 * (n % 80);
    activeRenderer = renderByte2000<false>;
    painter80 = glyph80Font200;
    painter40 = glyph40Font200;
    painterInfo = glyph80Font200;
}

void buildFrameMap2000(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    // Rewrites all 16000 entries, since buildFrameMap80b replaces the first 8000.
    for (uint32_t n = 0; n < planeBytes2000; ++n) m.video->frameMap[n] = 1280 * (n / 80) + 8 * (n % 80);
}

// Entries from 8000 on keep their MZ-2000 values, which are valid offsets.
void buildFrameMap80b(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    for (uint32_t n = 0; n < planeBytes80b; ++n) m.video->frameMap[n] = 1280 * (n / 40) + 16 * (n % 40);
}

uint32_t frameMapEntry(MachineContext& m, uint32_t n) { return n < planeBytes2000 ? m.video->frameMap[n] : 0; }

void renderPlaneByte(MachineContext& m, uint32_t n, uint8_t value, int plane) {
    // The range check comes first because n indexes frameMap directly and planeMaskBit shifts by
    // plane - 1.
    if (n >= planeBytes2000 || plane < 1 || plane > 3) return;
    std::lock_guard lock(m.video->viewMutex);
    if (m.frameImage == nullptr) return;
    m.video->activeRenderer.load()(*m.video, m.frameImage, n, value, planeMaskBit(plane));
    m.frameChanged = 1;
}

// Switching to the physical view leaves old dots on the odd lines unless clear is set. Clearing
// wipes text and overlay bits too and sets no dirty flag, so redrawing the layers has to be
// requested separately.
void selectRenderer2000(MachineContext& m, int view, int clear) {
    std::lock_guard lock(m.video->viewMutex);
    m.video->activeRenderer = view ? renderByte2000<true> : renderByte2000<false>;
    if (clear && m.frameImage) std::memset(m.frameImage, 0, frameSize);
}

void selectRenderer80b(MachineContext& m, int view, int clear) {
    std::lock_guard lock(m.video->viewMutex);
    m.video->activeRenderer = view ? renderByte80b<true> : renderByte80b<false>;
    if (clear && m.frameImage) std::memset(m.frameImage, 0, frameSize);
}

void blackOutFrame(MachineContext& m) {
    std::lock_guard lock(m.video->viewMutex);
    if (m.frameImage) std::memset(m.frameImage, 0, frameSize);
}

void renderText80(MachineContext& m, uint32_t position, int view) { renderText(m, position, view, 80); }
void renderText40(MachineContext& m, uint32_t position, int view) { renderText(m, position, view, 40); }

void redrawGraphics2000(MachineContext& m) {
    if ((m.plane1Dirty | m.plane2Dirty | m.plane3Dirty) == 0) return;
    // Returning here keeps the dirty flags, so the redraw stays pending until an output is on.
    if (m.graphicsOut == 0 && m.colourMonitor.load() == 0) return;
    std::lock_guard lock(m.video->viewMutex);
    if (uint8_t* frame = m.frameImage) {
        const bool normal = m.physicalView.load() == 0;
        // Clears bits 0 to 2 of each pixel and preserves text and overlay.
        const uint64_t keep = ~(eachByte * 7);
        for (uint32_t line = 0, n = 0; line < 200; ++line) {
            uint8_t* p = frame + 1280 * line;
            for (uint32_t col = 0; col < 80; ++col, ++n, p += 8) {
                // Dots are 0 or 1 per byte, so the shifts stay inside their pixel: a dot in planes
                // 1 and 3 gives 5.
                uint64_t dots = spread.lsbFirst[m.graphicsPlane1[n]] | spread.lsbFirst[m.graphicsPlane2[n]] << 1 |
                                spread.lsbFirst[m.graphicsPlane3[n]] << 2;
                store8(p, (load8(p) & keep) | dots);
                if (normal) store8(p + 640, (load8(p + 640) & keep) | dots);
            }
        }
    }
    m.frameChanged = 1;
    m.plane1Dirty = m.plane2Dirty = m.plane3Dirty = 0;
}

void redrawGraphics80b(MachineContext& m) {
    // Plane 3 alone does not start this redraw, which builds the picture from planes 1 and 2.
    if ((m.plane1Dirty | m.plane2Dirty) == 0) return;
    if (m.graphicsOut == 0 && m.colourMonitor.load() == 0) return;
    std::lock_guard lock(m.video->viewMutex);
    if (uint8_t* frame = m.frameImage) {
        const bool normal = m.physicalView.load() == 0;
        const uint64_t keep = ~(eachByte * 3);
        for (uint32_t line = 0, n = 0; line < 200; ++line) {
            uint8_t* p = frame + 1280 * line;
            for (uint32_t col = 0; col < 40; ++col, ++n, p += 16) {
                // The shown fields act as byte masks: 0 hides a plane, and only 0xFF lets all its
                // dots through.
                uint8_t a = m.graphicsPlane1[n] & m.plane1Shown, b = m.graphicsPlane2[n] & m.plane2Shown;
                uint64_t left = spread.lsbFirstDoubled[a & 15] | spread.lsbFirstDoubled[b & 15] << 1;
                uint64_t right = spread.lsbFirstDoubled[a >> 4] | spread.lsbFirstDoubled[b >> 4] << 1;
                store8(p, (load8(p) & keep) | left);
                store8(p + 8, (load8(p + 8) & keep) | right);
                if (normal) {
                    store8(p + 640, (load8(p + 640) & keep) | left);
                    store8(p + 648, (load8(p + 648) & keep) | right);
                }
            }
        }
    }
    // planeWritten80b can mark plane 3 as well, so its flag is dropped along with the others.
    m.plane1Dirty = m.plane2Dirty = m.plane3Dirty = 0;
    m.frameChanged = 1;
}

void paintInfoGlyph(MachineContext& m, const uint8_t* glyph, uint32_t origin) {
    std::lock_guard lock(m.video->viewMutex);
    if (m.frameImage) m.video->painterInfo.load()(m.frameImage, glyph, origin, 0, overlayBit);
}

// Affects later painting only; cells already in the frame keep their old shape until textDirty
// brings a text repaint.
void selectGlyphPainters(MachineContext& m, uint32_t font400) {
    m.video->painter80 = font400 ? glyph80Font400 : glyph80Font200;
    m.video->painter40 = font400 ? glyph40Font400 : glyph40Font200;
    m.video->painterInfo = font400 ? glyph80Font400 : glyph80Font200;
}

void planeWritten2000(MachineContext& m, int plane, uint16_t offset, uint8_t value) {
    // The offset wraps at 16 KB; the last 384 bytes, from 16000 on, have no pixels.
    uint32_t n = offset & 0x3FFF;
    if (n >= planeBytes2000 || plane < 1 || plane > 3) return;
    if (planeShown(m, plane) == 0) return;  // redrawn whole when port F6 shows it
    m.refreshRequest = 1;
    // The flag stays set although the byte is painted right away, so the next full repaint also
    // redraws the layer.
    planeDirty(m, plane) = 1;
    renderPlaneByte(m, n, value, plane);
}

void planeWritten80b(MachineContext& m, int plane, uint16_t offset, uint8_t value) {
    if (plane < 1 || plane > 3) return;
    uint32_t n = offset & 0x1FFF;
    // Set even for a hidden plane or a byte beyond 8000, unlike in planeWritten2000; only the
    // immediate painting depends on those tests.
    m.refreshRequest = 1;
    planeDirty(m, plane) = 1;
    if (n < planeBytes80b && planeShown(m, plane) != 0) renderPlaneByte(m, n, value, plane);
}

void textWritten(MachineContext& m, uint16_t offset) {
    uint32_t n = offset & 0xFFF;
    if (n >= 2048) return;
    m.refreshRequest = 1;
    // A whole-text redraw already asked for (port write, view change) must
    // survive this single-cell render: it is kept for the next full repaint.
    uint32_t pending = m.textDirty.exchange(1);
    {
        // Held from reading the view until the cell is painted, so a renderer switch, which takes
        // the same lock, cannot run in between.
        std::lock_guard lock(m.video->viewMutex);
        int view = m.physicalView.load();
        if (m.ioLatches->latchE8 & 0x20)
            renderText80(m, n, view);
        else
            renderText40(m, n, view);
    }
    // The render has cleared the flag by now. Without an earlier request it stays 0, and the next
    // full repaint skips the text.
    if (pending) m.textDirty = 1;
}

}  // namespace vexo
