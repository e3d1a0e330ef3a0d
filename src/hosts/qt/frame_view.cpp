/*
 * Keeps the latest frame as an 8-bit indexed image and paints it scaled into the widget. Writers
 * on other threads copy pixels and colours in under the mutex, release it, and queue a repaint of
 * the touched area to the UI thread. paintEvent takes the mutex again while it reads the image, so
 * it does not meet a half-written frame. The scale, aspect, scanline and hint settings are not
 * covered by the mutex and belong to the UI thread.
 */
#include "hosts/qt/frame_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace vexo {

FrameView::FrameView(QWidget* parent) : QWidget(parent), image(frameWidth, frameHeight, QImage::Format_Indexed8) {
    QList<QRgb> table(256, qRgb(0, 0, 0));
    image.setColorTable(table);
    image.fill(0);
    // Qt no longer clears the background, so paintEvent has to cover every exposed pixel itself,
    // with black or with the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize FrameView::sizeHint() const { return pictureSize(windowScale, viewAspect); }

// Small enough for any screen; the picture scales down inside.
QSize FrameView::minimumSizeHint() const { return {frameWidth / 4, frameHeight / 4}; }

// Rebuilds the image's colour table only when one of the 256 entries differs from the kept copy.
// The top byte is replaced by full opacity: 0x00123456 becomes 0xFF123456.
void FrameView::takeColours(const uint32_t* colourTable) {
    if (std::equal(colours.begin(), colours.end(), colourTable)) return;
    std::copy(colourTable, colourTable + 256, colours.begin());
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | (colours[i] & 0x00FFFFFFu);
    image.setColorTable(table);
}

void FrameView::setFrame(const uint8_t* pixels, const uint32_t* colourTable) {
    {
        std::lock_guard lock(mutex);
        takeColours(colourTable);
        // Source rows lie frameWidth bytes apart; scanLine gives the image's own row start, so its
        // row padding does not matter.
        for (int y = 0; y < frameHeight; ++y)
            std::memcpy(image.scanLine(y), pixels + static_cast<size_t>(y) * frameWidth, frameWidth);
    }
    scheduleUpdate(QRect(0, 0, frameWidth, frameHeight));
}

void FrameView::setFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right,
                             int bottom) {
    // Clamped before any address is computed, as the bounds index both buffers. An empty rectangle
    // copies nothing and schedules no repaint, but still takes the colours.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frameWidth);
    bottom = std::min(bottom, frameHeight);
    {
        std::lock_guard lock(mutex);
        takeColours(colourTable);  // a palette change shows on the whole frame
        for (int y = top; y < bottom; ++y)
            if (right > left)
                std::memcpy(image.scanLine(y) + left, pixels + static_cast<size_t>(y) * frameWidth + left,
                            static_cast<size_t>(right - left));
    }
    if (right > left && bottom > top) scheduleUpdate(QRect(left, top, right - left, bottom - top));
}

void FrameView::scheduleUpdate(QRect frameArea) {
    // Queued to the view itself: a deleted view drops the call.
    QMetaObject::invokeMethod(
        this,
        [this, frameArea] {
            // Worked out here, on the UI thread, so a resize between queueing and running is
            // allowed for. With a 1280 x 800 picture at x 0, frame columns 10 to 14 give view
            // columns 19 to 31.
            const QRect target = pictureArea();
            if (target.isEmpty()) return;
            // The frame area in view pixels, rounded outwards, plus one pixel for smooth filtering.
            const auto x = [&](int fx) { return target.x() + fx * target.width() / frameWidth; };
            const auto y = [&](int fy) { return target.y() + fy * target.height() / frameHeight; };
            update(QRect(QPoint(x(frameArea.left()) - 1, y(frameArea.top()) - 1),
                         QPoint(x(frameArea.right() + 1) + 1, y(frameArea.bottom() + 1) + 1)));
        },
        Qt::QueuedConnection);
}

void FrameView::setScale(int scale) {
    windowScale = std::clamp(scale, 1, maxWindowScale);
    // Only the size hint depends on the window scale; the picture follows the real widget size, so
    // no repaint is asked for here.
    updateGeometry();
}

void FrameView::setAspect(ViewAspect aspect) {
    viewAspect = aspect;
    // The aspect changes both the size asked for and the picture inside the present size, hence
    // both calls.
    updateGeometry();
    update();
}

void FrameView::setIntegerScaling(bool on) {
    wholeScales = on;
    update();
}

void FrameView::setDropHint(const QString& text) {
    // Setting the same text again costs no repaint.
    if (text == hint) return;
    hint = text;
    update();
}

void FrameView::setScanlines(bool on) {
    crtLines = on;
    update();
}

void FrameView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = pictureArea();
    if (!target.contains(event->rect())) painter.fillRect(rect(), Qt::black);
    const QRect dirty = event->rect().intersected(target);
    if (!dirty.isEmpty()) {
        // A picture narrower than the frame gives 0, which fails the test below, so the divisions
        // by s are not reached. 1280 x 800 gives 2 and passes; 1280 x 960 fails on its height.
        const int s = target.width() / frameWidth;
        if (target.width() == frameWidth * s && target.height() == frameHeight * s) {
            // A whole scale: only the frame pixels under the dirty area are converted and drawn.
            const int x0 = (dirty.left() - target.left()) / s, y0 = (dirty.top() - target.top()) / s;
            // QRect's right and bottom are inclusive, hence the + 1. At scale 2, dirty columns 5
            // to 8 give frame columns 2 to 4, drawn over view columns 4 to 9.
            const int x1 = (dirty.right() - target.left()) / s + 1, y1 = (dirty.bottom() - target.top()) / s + 1;
            const QRect source(x0, y0, x1 - x0, y1 - y0);
            std::lock_guard lock(mutex);
            painter.drawImage(
                QRect(target.left() + x0 * s, target.top() + y0 * s, source.width() * s, source.height() * s), image,
                source);
        } else {
            // Any other size (4:3, smooth scaling): the whole frame, filtered, clipped to the dirty area.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !wholeScales);
            std::lock_guard lock(mutex);
            painter.drawImage(target, image);
        }
    }
    if (crtLines && !dirty.isEmpty()) {
        // One dark band under every frame line's lower half, so the look follows the scale.
        const double lineHeight = static_cast<double>(target.height()) / frameHeight;
        const int band = std::max(1, static_cast<int>(lineHeight / 2));
        const QColor shade(0, 0, 0, 110);
        for (int line = 0; line < frameHeight; ++line) {
            const int y = target.top() + static_cast<int>((line + 1) * lineHeight) - band;
            // Bands outside the repainted rows are skipped. The others span the whole picture, and
            // the painter clips them to the area just redrawn, so the translucent shade does not
            // build up.
            if (y + band < dirty.top() || y > dirty.bottom()) continue;
            painter.fillRect(QRect(target.left(), y, target.width(), band), shade);
        }
    }
    if (!hint.isEmpty()) {
        QFont font = painter.font();
        font.setPointSize(std::max(10, target.height() / 30));
        painter.setFont(font);
        // Centred on the widget, not the picture, and two text lines high.
        const QRect band(0, height() / 2 - painter.fontMetrics().height(), width(), painter.fontMetrics().height() * 2);
        painter.fillRect(band, QColor(0, 0, 0, 200));
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignCenter, hint);
    }
}

QImage FrameView::frameImage() const {
    // The deep copy is made under the lock, so later frames do not change what the caller holds.
    std::lock_guard lock(mutex);
    return image.copy();
}

}  // namespace vexo
