// video-bench: medians of a full three-plane graphics repaint, a whole-text
// repaint, a single text-cell write and a single plane-byte write.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/quiet_platform.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"
#include "video/colour_table.h"
#include "video/display_ports.h"
#include "video/font.h"
#include "video/frame_render.h"

namespace {

using namespace vexo;

// The rendering path needs no host; every call does nothing.
using NullPlatform = QuietPlatform;

// Median time of one operation in nanoseconds: `samples` samples of `batch` runs each.
template <typename Op>
double medianNs(int samples, int batch, Op op) {
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        auto start = std::chrono::steady_clock::now();
        // The index restarts at 0 for every sample, so each sample repeats the same sequence of
        // operations. The loop's own cost is part of the measured time.
        for (int i = 0; i < batch; ++i) op(i);
        std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
        times.push_back(d.count() / batch);
    }
    std::sort(times.begin(), times.end());
    // With 51 samples this is index 25, the true middle. An even count would give the upper of the
    // two middle values, and samples must be at least 1.
    return times[times.size() / 2];
}

}  // namespace

int main() {
    // Declared before the machine, so it is destroyed after it.
    NullPlatform host;
    const std::unique_ptr<MachineContext> owned = makeMachine(host, 4000);
    MachineContext& m = *owned;
    createFrame(m);
    // Synthetic glyphs, cut to 8 bits: c = 40, r = 0 gives 280, stored as 24.
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 16; ++r) m.fontGlyphs[c][r] = static_cast<uint8_t>(c * 7 + r);
    selectGlyphPainters(m, 1);
    writePlaneDisplayPort(m, 0xF6, 0x07);
    // The multipliers make the planes differ: offset 100 holds 100, 44 and 244.
    for (int n = 0; n < planeSize; ++n) {
        m.graphicsPlane1[n] = static_cast<uint8_t>(n);
        m.graphicsPlane2[n] = static_cast<uint8_t>(n * 3);
        m.graphicsPlane3[n] = static_cast<uint8_t>(n * 5);
    }
    for (int i = 0; i < 2000; ++i) m.textVram[i] = static_cast<uint8_t>(i);
    m.ioLatches->latchE8 = 0x20;

    const double graphics = medianNs(51, 20, [&](int) {
        // Raised inside the timed operation, so each of the 20 repaints starts with the flag set.
        m.plane1Dirty = 1;
        redrawGraphics2000(m);
    });
    const double text = medianNs(51, 20, [&](int) {
        m.textDirty = 1;
        renderText80(m, wholeScreen, 0);
    });
    // One batch covers offsets 0 to 1999, each cell of the 80 x 25 text once.
    const double cell = medianNs(51, 2000, [&](int i) { textWritten(m, static_cast<uint16_t>(i)); });
    // Successive writes rotate through planes 1, 2 and 3 while the offset climbs from 0 to 15999.
    const double byte =
        medianNs(51, 16000, [&](int i) { planeWritten2000(m, 1 + i % 3, static_cast<uint16_t>(i), 0x5A); });

    std::printf("full graphics repaint (3 planes): %10.1f us median (target < 1000 us)\n", graphics / 1000);
    std::printf("whole text repaint (80 x 25):     %10.1f us median\n", text / 1000);
    std::printf("single text-cell write:           %10.1f ns median\n", cell);
    std::printf("single plane-byte write:          %10.1f ns median\n", byte);
    destroyFrame(m);
    // Only the graphics repaint decides the exit status: 1e6 ns is the 1000 us target printed
    // above.
    return graphics < 1e6 ? 0 : 1;
}
