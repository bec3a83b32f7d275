// Runs a shown window's events until it has been drawn once.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quillon::bench {

// Returns true once `window` has handled its first paint event; false if that does not
// happen within a generous number of event rounds.
inline bool WaitForFirstPaint(QWidget& window) {
    struct PaintSpy : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted = true;
            return false;
        }
    } spy;
    window.installEventFilter(&spy);
    for (int round = 0; round < 1000 && !spy.painted; ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    window.removeEventFilter(&spy);
    return spy.painted;
}

}  // namespace quillon::bench
