// Where the 640 x 400 frame goes in a window or screen of any size: the
// picture keeps its aspect (square pixels, 16:10, or the 4:3 of a monitor
// tube), scales by whole numbers when asked (otherwise it fills the area
// smoothly) and sits centred; the rest of the area is black border.
#pragma once

#include <QRect>
#include <QSize>

namespace vexo {

enum class ViewAspect { squarePixels, fourByThree };

constexpr int maxWindowScale = 3;

// The picture's size at a whole scale (1 = 640 x 400 or 640 x 480).
QSize pictureSize(int scale, ViewAspect aspect);

// The picture's rectangle in an area. With integerScaling the width is a whole
// multiple of 640 (in square pixels the height a whole multiple of 400 too),
// unless even 1x does not fit: then, as without it, the largest rectangle of
// the aspect that fits. Never empty while the area is not.
QRect pictureRect(QSize area, ViewAspect aspect, bool integerScaling);

// The largest whole scale (1..maxWindowScale) whose window fits available
// space, given what the window adds around the picture (menu bar, frame).
// 1 when nothing fits: the picture then scales down inside the window.
int largestFittingScale(QSize available, QSize chrome, ViewAspect aspect);

}  // namespace vexo
