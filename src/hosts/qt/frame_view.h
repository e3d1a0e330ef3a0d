// The window's client area: the 640 x 400 frame of 8-bit pixels shown through
// its colour table. The view takes any size; the picture keeps its aspect,
// scales by whole numbers or smoothly (view_geometry.h) and sits centred on
// black. The window scale (1x-3x) is only the size the view asks for.
//
// The frame is written from the refresh thread and the UI thread under the
// view's own mutex; painting happens on the UI thread.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <mutex>

#include "hosts/qt/view_geometry.h"

namespace vexo {

class FrameView : public QWidget {
public:
    static constexpr int frameWidth = 640, frameHeight = 400;

    explicit FrameView(QWidget* parent = nullptr);

    // Any thread: copy the whole frame or the rectangle [left, right) x [top, bottom), then schedule a repaint.
    void setFrame(const uint8_t* pixels, const uint32_t* colourTable);
    void setFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right, int bottom);

    // The window scale (1-3): the size the view asks for.
    void setScale(int scale);
    int scale() const { return windowScale; }
    void setAspect(ViewAspect aspect);
    ViewAspect aspect() const { return viewAspect; }
    void setIntegerScaling(bool on);
    bool integerScaling() const { return wholeScales; }
    // Where the picture is drawn in the view now.
    QRect pictureArea() const { return pictureRect(size(), viewAspect, wholeScales); }

    // The CRT look: every other line of the picture darkened (off by default).
    void setScanlines(bool on);
    bool scanlines() const { return crtLines; }

    // A line shown over the picture while files are dragged over the window ("" hides it).
    void setDropHint(const QString& text);
    QString dropHint() const { return hint; }

    // A copy of the kept frame with its colour table (tests, screenshots).
    QImage frameImage() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Caller holds mutex.
    void takeColours(const uint32_t* colourTable);
    void scheduleUpdate(QRect frameArea);

    mutable std::mutex mutex;
    bool crtLines = false;
    QImage image;
    std::array<uint32_t, 256> colours{};
    int windowScale = 1;
    ViewAspect viewAspect = ViewAspect::squarePixels;
    bool wholeScales = true;
    QString hint;
};

}  // namespace vexo
