/*
 * Fits a path to the parent's width at each paint: the text is measured and cut first, then drawn
 * by QLabel if whole or by hand if cut.
 */
#include "PathLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace quillon {

int PathLabel::Room() const {
    if (!parentWidget()) return width();
    return parentWidget()->width() - 2 * x();
}

QString PathLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, Room() - 2 * margin() - 2 * frameWidth());
}

void PathLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect room = contentsRect();
    // The label itself may be wider than its room, so the text is aligned within the room, not
    // contentsRect()'s width.
    room.setWidth(Room() - 2 * frameWidth());
    style()->drawItemText(&painter, room.adjusted(margin(), margin(), -margin(), -margin()), alignment(), palette(),
                          isEnabled(), shown, foregroundRole());
}

}  // namespace quillon
