/*
 * Runs a label over the frame view through three phases: full opacity while the hold timer runs, a
 * fade, then hidden. A new text restarts this from whichever phase it meets.
 */
#include "hosts/qt/screen_message.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "hosts/qt/frame_view.h"

namespace vexo {

namespace {

constexpr int messageMargin = 8;

}  // namespace

ScreenMessage::ScreenMessage(FrameView& v)
    : QLabel(&v),
      view(v),
      opacity(new QGraphicsOpacityEffect(this)),
      fade(new QPropertyAnimation(opacity, "opacity", this)) {
    setObjectName("screenMessage");
    setStyleSheet("QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 4px 8px; border-radius: 4px; }");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(opacity);
    hide();
    hold.setSingleShot(true);
    connect(&hold, &QTimer::timeout, this, [this] {
        fade->stop();
        fade->setDuration(fadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->start();
    });
    // The opacity test keeps a label that was made opaque again from being hidden.
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        if (opacity->opacity() < 0.01) hide();
    });
}

void ScreenMessage::showText(const QString& text) {
    if (text.isEmpty()) return;
    // The fade has to stop first, or its next step would overwrite the full opacity set here.
    fade->stop();
    opacity->setOpacity(1.0);
    setText(text);
    adjustSize();
    const QRect picture = view.pictureArea();
    move(picture.left() + messageMargin, picture.top() + messageMargin);
    show();
    raise();
    // Starting a running timer restarts it, so each text gets its full time.
    hold.start(shownMs);
}

}  // namespace vexo
