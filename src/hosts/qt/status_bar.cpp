/*
 * Shows the session's speed, drives and tape in permanent labels. While the bar is visible, a
 * timer takes a snapshot from the probe and redraws only if it differs from the last one shown.
 * That last snapshot also tells the message handler whether the tape field should return once a
 * message has gone.
 */
#include "hosts/qt/status_bar.h"

#include <QLabel>

namespace vexo {

namespace {

constexpr const char* lampOff = "QLabel { color: #404040; }";
constexpr const char* lampLoaded = "QLabel { color: #806000; }";
constexpr const char* lampLit = "QLabel { color: #ff3020; font-weight: bold; }";

}  // namespace

StatusBar::StatusBar(QWidget* parent, Session& s)
    : QStatusBar(parent), session(s), speed(new QLabel(this)), tape(new QLabel(this)) {
    setObjectName("statusBar");
    setSizeGripEnabled(false);
    speed->setObjectName("speed");
    addPermanentWidget(speed);
    for (size_t i = 0; i < lamps.size(); ++i) {
        auto* lamp = new QLabel(QString("FD%1 \u25CF").arg(i + 1), this);
        lamp->setObjectName(QString("driveLamp%1").arg(i + 1));
        lamp->setProperty("lit", false);
        lamp->setStyleSheet(lampOff);
        addPermanentWidget(lamp);
        lamps[i] = lamp;
    }
    tape->setObjectName("tape");
    addPermanentWidget(tape);
    // A message takes the whole bar while it shows: beside the permanent
    // fields it would be cut short in a 1x window.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        // The signal carries an empty text when a message is removed, which brings the fields
        // back.
        const bool free = text.isEmpty();
        speed->setVisible(free);
        for (QLabel* lamp : lamps) lamp->setVisible(free);
        tape->setVisible(free && last.tape.inserted);
    });
    clock.start();
    poll.setInterval(pollMs);
    connect(&poll, &QTimer::timeout, this, [this] { refresh(static_cast<uint64_t>(clock.elapsed())); });
}

void StatusBar::showEvent(QShowEvent* event) {
    QStatusBar::showEvent(event);
    // The first refresh comes one interval after the bar appears, not at once.
    poll.start();
}

void StatusBar::hideEvent(QHideEvent* event) {
    QStatusBar::hideEvent(event);
    poll.stop();
}

void StatusBar::refresh(uint64_t nowMs) {
    const StatusSnapshot s = probe.sample(session, nowMs);
    // Until something has been shown, last holds only its initial value, so the first snapshot is
    // drawn even if equal to it.
    if (anyShown && s == last) return;
    show(s);
    // Replaced only after show, which compares each drive with the previous snapshot.
    last = s;
    anyShown = true;
}

void StatusBar::show(const StatusSnapshot& s) {
    speed->setText(QString::fromStdString(s.speedText()));
    for (size_t i = 0; i < lamps.size(); ++i) {
        const DriveStatus& d = s.drives[i];
        if (anyShown && d == last.drives[i]) continue;
        lamps[i]->setProperty("lit", d.lit);
        // Lit wins over loaded, and loaded over off.
        lamps[i]->setStyleSheet(d.lit ? lampLit : d.loaded ? lampLoaded : lampOff);
        lamps[i]->setToolTip(d.loaded ? QString::fromStdString(d.imageName) : QString("Drive %1: empty").arg(i + 1));
    }
    tape->setText(QString::fromStdString(s.tapeText()));
    // While a message is up the field stays hidden, even if a tape has just gone in.
    tape->setVisible(s.tape.inserted && currentMessage().isEmpty());
}

}  // namespace vexo
