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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize FrameView::sizeHint() const { return {frameWidth * windowScale, frameHeight * windowScale}; }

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
        for (int y = 0; y < frameHeight; ++y)
            std::memcpy(image.scanLine(y), pixels + static_cast<size_t>(y) * frameWidth, frameWidth);
    }
    scheduleUpdate(QRect(0, 0, frameWidth, frameHeight));
}

void FrameView::setFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right,
                             int bottom) {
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
            const QRect target = targetRect();
            const int s = target.width() / frameWidth;
            update(QRect(target.x() + frameArea.x() * s, target.y() + frameArea.y() * s, frameArea.width() * s,
                         frameArea.height() * s));
        },
        Qt::QueuedConnection);
}

void FrameView::setScale(int scale) {
    windowScale = std::clamp(scale, 1, 3);
    if (!filling) setFixedSize(sizeHint());
    update();
}

void FrameView::setFilling(bool fill) {
    filling = fill;
    if (fill) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(sizeHint());
    }
    update();
}

QRect FrameView::targetRect() const {
    int s = windowScale;
    if (filling) s = std::max(1, std::min(width() / frameWidth, height() / frameHeight));
    const int w = frameWidth * s, h = frameHeight * s;
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void FrameView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = targetRect();
    if (!target.contains(event->rect())) painter.fillRect(rect(), Qt::black);
    const QRect dirty = event->rect().intersected(target);
    if (dirty.isEmpty()) return;
    // Only the frame pixels under the dirty area are converted and drawn.
    const int s = target.width() / frameWidth;
    const int x0 = (dirty.left() - target.left()) / s, y0 = (dirty.top() - target.top()) / s;
    const int x1 = (dirty.right() - target.left()) / s + 1, y1 = (dirty.bottom() - target.top()) / s + 1;
    const QRect source(x0, y0, x1 - x0, y1 - y0);
    std::lock_guard lock(mutex);
    painter.drawImage(QRect(target.left() + x0 * s, target.top() + y0 * s, source.width() * s, source.height() * s),
                      image, source);
}

QImage FrameView::frameImage() const {
    std::lock_guard lock(mutex);
    return image.copy();
}

}  // namespace vexo
