// Placing controls and windows where the windows' design puts them.
#pragma once

#include <QLatin1String>
#include <QWidget>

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

// The design gives a sizeable window's place and outer size, frame included. On the platform
// it was drawn for, a sizeable frame takes 4 pixels on each side and its caption 19 more at
// the top; what is left is the client area, which is what Qt sizes. The window manager draws
// its own frame around that, so the client area keeps the design's size on every desktop.
inline constexpr int kSizeableBorder = 4;
inline constexpr int kCaptionHeight = 19;

constexpr QSize DesignClientSize(int outerWidth, int outerHeight) {
    return QSize(outerWidth - 2 * kSizeableBorder, outerHeight - 2 * kSizeableBorder - kCaptionHeight);
}

}  // namespace quillon
