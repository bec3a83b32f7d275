// Placing a control where the window's design puts it.
#pragma once

#include <QLatin1String>

namespace quillon {

// Names `widget` and puts it at `left`, `top` of its parent with the design's `width` and
// `height`; given no size, the control sizes itself to its content (a label to its text).
// Returns `widget`, so a form can write `Button = Place(new QPushButton(...), ...)`.
template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width = -1, int height = -1) {
    widget->setObjectName(QLatin1String(name));
    if (width < 0) {
        widget->move(left, top);
        widget->adjustSize();
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

}  // namespace quillon
