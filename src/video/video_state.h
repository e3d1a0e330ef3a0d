// The display's own record, one per machine: the frame and its colour table,
// the region changed since the host last showed it, the frame map and the
// renderers chosen for the mode, font and view.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vexo {

// Frame lines and columns changed since the host was last given the frame.
struct DirtyRegion {
    static constexpr uint32_t emptyMinOffset = 0xFFFFFF;
    static constexpr uint32_t emptyMinX = 0xFFFF;
    uint32_t minOffset = emptyMinOffset;  // frame byte offsets; line = offset / 640
    uint32_t maxOffset = 0;
    uint32_t minX = emptyMinX;  // columns 0-639
    uint32_t maxX = 0;
    bool empty() const { return minOffset == emptyMinOffset; }
    void clear() { *this = DirtyRegion{}; }
    void add(uint32_t lowOffset, uint32_t highOffset, uint32_t lowX, uint32_t highX) {
        if (lowX < minX) minX = lowX;
        if (highX > maxX) maxX = highX;
        if (highOffset > maxOffset) maxOffset = highOffset;
        if (lowOffset < minOffset) minOffset = lowOffset;
    }
};

struct VideoState;
constexpr int frameMapSize = 16000;
constexpr int colourTableSize = 256;
// Draws one graphics byte (plane-map entry n) into the frame.
using PlaneRenderer = void (*)(VideoState& v, uint8_t* frame, uint32_t n, uint8_t value, uint8_t bit);
// Paints one character cell's glyph at a frame offset.
using GlyphPainter = void (*)(uint8_t* frame, const uint8_t* glyph, uint32_t origin, int view, uint8_t bit);

struct VideoState {
    VideoState();  // the MZ-2000 frame map and renderers, the 200-line font's painters

    // Guards the frame, the colour table, the frame map and the dirty region
    // (the processor thread renders, the refresh thread copies).
    std::recursive_mutex viewMutex;
    DirtyRegion dirtyRegion;
    std::unique_ptr<uint8_t[]> frameStorage;
    uint32_t colourTable[colourTableSize] = {};
    std::array<uint32_t, frameMapSize> frameMap{};
    std::atomic<PlaneRenderer> activeRenderer{nullptr};
    std::atomic<GlyphPainter> painter80{nullptr};
    std::atomic<GlyphPainter> painter40{nullptr};
    std::atomic<GlyphPainter> painterInfo{nullptr};
};

}  // namespace vexo
