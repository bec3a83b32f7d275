// Counts the paint events a widget handles from the moment the spy is made; a test may set
// `paints` back to 0 at any time. The widget forgets the spy when the spy goes.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace quillon::testing {

class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget& widget) { widget.installEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace quillon::testing
