// The window's status bar: machine mode and speed (with TURBO or PAUSE), a
// lamp per drive that lights while the floppy controller reads or writes it
// (the image's name as its tooltip), and the tape's name, state and position.
//
// It polls the session's status probe on a timer of the UI thread and
// touches a widget only when what it shows has changed, so an idle machine
// costs a few atomic reads five times a second. Hidden, it does not poll.
#pragma once

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>
#include <array>

#include "session/status_model.h"

class QLabel;

namespace vexo {

class StatusBar : public QStatusBar {
public:
    static constexpr int pollMs = 200;

    // session: what the bar shows.
    StatusBar(QWidget* parent, Session& session);

    // Reads the probe at nowMs and updates the widgets (the timer's work; tests call it).
    void refresh(uint64_t nowMs);
    const StatusSnapshot& shown() const { return last; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void show(const StatusSnapshot& s);

    QTimer poll;
    QElapsedTimer clock;
    Session& session;
    StatusProbe probe;
    StatusSnapshot last;
    bool anyShown = false;
    QLabel* speed;
    std::array<QLabel*, 4> lamps{};
    QLabel* tape;
};

}  // namespace vexo
