// Showing the secondary windows modeless, as the main window's Help commands do.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quillon {

// Makes a hidden window visible again as it was left (place, size, content), or brings a
// visible one to the front and gives it the focus. A minimized window is restored.
void ShowModeless(QWidget* window);

// Where a window of the given outer size (frame included) stands when centred on a screen:
// half the free width and height from the screen's top-left corner, never less than 0.
QPoint CentredOnScreen(const QRect& screen, const QSize& outerSize);

// The size of a top-level window with its frame. Before a window has been shown its frame is
// not known yet; the frame of another visible window stands in for it then.
QSize OuterSize(const QWidget* window);

}  // namespace quillon
