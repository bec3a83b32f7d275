/*
 * Brings a window up and works out its centred place; OuterSize gives the framed size that
 * CentredOnScreen takes.
 */
#include "ShowWindow.h"

#include <QApplication>
#include <QMargins>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quillon {

void ShowModeless(QWidget* window) {
    if (window == nullptr) return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();  // nothing happens to a window that is already visible
    window->raise();
    window->activateWindow();
}

QPoint CentredOnScreen(const QRect& screen, const QSize& outerSize) {
    // A window 306 wide on a screen 1920 wide gets 807; one wider than the screen gets 0, which
    // keeps its left edge in sight.
    const int left = std::max(0, (screen.width() - outerSize.width()) / 2);
    const int top = std::max(0, (screen.height() - outerSize.height()) / 2);
    return screen.topLeft() + QPoint(left, top);
}

static QMargins FrameMargins(const QWidget* widget) {
    const QWindow* handle = widget->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

QSize OuterSize(const QWidget* window) {
    QMargins frame = FrameMargins(window);
    // If no other visible window has a frame either, the margins stay zero and the bare client
    // size is returned.
    if (frame.isNull()) {
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other == window || !other->isVisible()) continue;
            frame = FrameMargins(other);
            if (!frame.isNull()) break;
        }
    }
    return window->size().grownBy(frame);
}

}  // namespace quillon
