// A machine of the test's own with a frame, the video hooks installed and a fake platform
// that records what the video code asks of the host.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/quiet_platform.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine_test.h"
#include "system/machine_setup.h"
#include "system/port_tables.h"
#include "video/colour_table.h"
#include "video/display_ports.h"
#include "video/frame_render.h"

namespace vexo::test {

struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

class FakePlatform : public QuietPlatform {
public:
    int fullFrames = 0;
    std::vector<Rect> rects;
    int repaints = 0;
    std::vector<std::string> messages;  // "caption: text"
    std::map<int, bool> menuChecks;
    std::vector<int> sleeps;
    std::function<void(int)> onSleep;
    std::array<uint32_t, 256> lastColourTable{};

    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon,
                             MessageButtons) override {
        messages.push_back(caption + ": " + text);
        return MessageAnswer::ok;
    }
    std::string debugText;
    void debugLog(const std::string& text) override { debugText += text; }
    void setMenuChecked(Command command, bool checked) override { menuChecks[command] = checked; }
    void showFrame(const uint8_t*, const uint32_t* colourTable) override {
        ++fullFrames;
        std::copy(colourTable, colourTable + 256, lastColourTable.begin());
    }
    void showFrameRect(const uint8_t*, const uint32_t*, int left, int top, int right, int bottom) override {
        rects.push_back({left, top, right, bottom});
    }
    void requestRepaint() override { ++repaints; }
    void sleepMs(int ms) override {
        sleeps.push_back(ms);
        if (onSleep) onSleep(ms);
    }
};

class VideoFixture : public MachineTest<FakePlatform> {
protected:
    void SetUp() override {
        createFrame(m);
        selectRenderer2000(m, 0, 1);
        selectGlyphPainters(m, 0);
        copyPaletteTemplate(m);
    }

    void TearDown() override { destroyFrame(m); }

    uint8_t pixel(int x, int y) const { return m.frameImage[frameWidth * y + x]; }
    // Colour-table entry k as (blue, green, red).
    std::array<uint8_t, 3> entry(int k) const {
        uint32_t c = frameColourTable(m)[k];
        return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
    }
    // Switches to the MZ-80B mode as the mode command does.
    void enter80b() {
        m.machineMode = 1;
        installMz80bMode(m);
        selectRenderer80b(m, 0, 1);
    }
    // A glyph for code c from rows given top first (missing rows 0).
    void setGlyph(int c, std::initializer_list<uint8_t> rows) {
        int r = 0;
        for (auto& b : m.fontGlyphs[c]) b = 0;
        for (uint8_t b : rows) m.fontGlyphs[c][r++] = b;
    }
};

}  // namespace vexo::test
