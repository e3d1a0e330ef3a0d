// Short messages over the picture ("State saved to slot 3", "Tape started",
// a disk written back): shown at the picture's top left for two seconds,
// then faded out. Every status-bar message shows here too, so a full-screen
// user sees it. UI thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace vexo {

class FrameView;

class ScreenMessage : public QLabel {
public:
    static constexpr int shownMs = 2000;
    static constexpr int fadeMs = 500;

    explicit ScreenMessage(FrameView& view);

    // Shows the text (replacing one shown now) and starts the clock.
    void showText(const QString& text);
    // True while a message is up (fading included).
    bool showing() const { return !isHidden(); }

private:
    FrameView& view;
    QTimer hold;
    QGraphicsOpacityEffect* opacity;
    QPropertyAnimation* fade;
};

}  // namespace vexo
