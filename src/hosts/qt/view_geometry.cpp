/*
 * Computes the picture's size and centred place from plain sizes, without touching a window or
 * keeping state.
 */
#include "hosts/qt/view_geometry.h"

#include <algorithm>

namespace vexo {

namespace {

constexpr int pictureBaseWidth = 640;

int baseHeight(ViewAspect aspect) { return aspect == ViewAspect::fourByThree ? 480 : 400; }

}  // namespace

QSize pictureSize(int scale, ViewAspect aspect) { return {pictureBaseWidth * scale, baseHeight(aspect) * scale}; }

QRect pictureRect(QSize area, ViewAspect aspect, bool integerScaling) {
    const int w = std::max(area.width(), 0), h = std::max(area.height(), 0);
    if (w == 0 || h == 0) return {};
    const int base = baseHeight(aspect);
    QSize size;
    // For 1300 x 900 in square pixels this is min(2, 2) = 2, so the picture is 1280 x 800 at (10,
    // 50).
    const int whole = std::min(w / pictureBaseWidth, h / base);
    if (integerScaling && whole >= 1) {
        size = pictureSize(whole, aspect);
    } else if (static_cast<long long>(w) * base <= static_cast<long long>(h) * pictureBaseWidth) {
        // Limited by the width: full width, height by the aspect (rounded).
        size = {w, std::max(1, static_cast<int>((static_cast<long long>(w) * base + pictureBaseWidth / 2) /
                                                pictureBaseWidth))};
    } else {
        // Limited by the height: 1000 x 500 in square pixels gives (500 * 640 + 200) / 400 = 800,
        // so 800 x 500 with 100 pixels of border on each side.
        size = {std::max(1, static_cast<int>((static_cast<long long>(h) * pictureBaseWidth + base / 2) / base)), h};
    }
    return {(w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height()};
}

int largestFittingScale(QSize available, QSize chrome, ViewAspect aspect) {
    // Tries 3, then 2; scale 1 is returned without a test.
    for (int s = maxWindowScale; s > 1; --s) {
        const QSize need = pictureSize(s, aspect) + chrome;
        if (need.width() <= available.width() && need.height() <= available.height()) return s;
    }
    return 1;
}

}  // namespace vexo
