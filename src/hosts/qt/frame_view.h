// The window's client area: the 640 x 400 frame of 8-bit pixels shown through
// its colour table, at an integer scale (1x in a window by default; in full
// screen the largest scale that fits, centred on black).
//
// The frame is written from the refresh thread and the UI thread under the
// view's own mutex; painting happens on the UI thread.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <mutex>

namespace vexo {

class FrameView : public QWidget {
public:
    static constexpr int frameWidth = 640, frameHeight = 400;

    explicit FrameView(QWidget* parent = nullptr);

    // Any thread: copy the whole frame or the rectangle [left, right) x [top, bottom), then schedule a repaint.
    void setFrame(const uint8_t* pixels, const uint32_t* colourTable);
    void setFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right, int bottom);

    // The window scale (1-3) and whether the view fills the screen.
    void setScale(int scale);
    int scale() const { return windowScale; }
    void setFilling(bool fill);

    // A copy of the kept frame with its colour table (tests, screenshots).
    QImage frameImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Caller holds mutex.
    void takeColours(const uint32_t* colourTable);
    QRect targetRect() const;
    void scheduleUpdate(QRect frameArea);

    mutable std::mutex mutex;
    QImage image;
    std::array<uint32_t, 256> colours{};
    int windowScale = 1;
    bool filling = false;
};

}  // namespace vexo
