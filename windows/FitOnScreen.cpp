/*
 * Places a top-level window within the screen's available area, and lets a client area's controls
 * follow it or scroll. ScreenFit places its window at once with a guessed frame, then filters the
 * window's events to place it again when the real frame is known. GrowingClient filters resizes in
 * the same way and sets its followers anew. Both work from the stored design values, not from the
 * last result, so repeated passes add up no error. Each is a child of the widget it watches and
 * goes with it.
 */
#include "FitOnScreen.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "Place.h"

namespace quillon {
namespace {

// Null margins mean the frame is not known yet: the native window is missing or has no margins
// reported. Callers test isNull().
QMargins KnownFrame(const QWidget* widget) {
    const QWindow* handle = widget->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// The frame the window manager draws around `window`, or the best guess before it has.
QMargins GuessedFrame(const QWidget* window) {
    QMargins frame = KnownFrame(window);
    if (!frame.isNull()) return frame;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible()) continue;
        frame = KnownFrame(other);
        if (!frame.isNull()) return frame;
    }
    // Left, top, right, bottom: 4, 23, 4, 4, as the caption lies inside the top border.
    return QMargins(kSizeableBorder, kSizeableBorder + kCaptionHeight, kSizeableBorder, kSizeableBorder);
}

// A place off every screen falls back to the window's own screen, then the primary one; the result
// is null only when there is no screen at all.
const QScreen* ScreenAt(QPoint place, const QWidget* window) {
    if (const QScreen* screen = QGuiApplication::screenAt(place)) return screen;
    if (const QScreen* screen = window->screen()) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

ScreenFit::ScreenFit(QWidget* window, QPoint place, QSize client, bool keepMinimum)
    : QObject(window), window_(window), place_(place), client_(client), keepMinimum_(keepMinimum) {
    Place(GuessedFrame(window));
    window->installEventFilter(this);
}

bool ScreenFit::FitsWith(const QMargins& frame) const {
    const QScreen* screen = ScreenAt(window_->pos(), window_);
    if (screen == nullptr) return true;
    // pos() is the frame's corner but size() leaves the frame out, so only the size grows.
    return screen->availableGeometry().contains(QRect(window_->pos(), window_->size().grownBy(frame)));
}

void ScreenFit::Place(const QMargins& frame) {
    const QScreen* screen = ScreenAt(place_, window_);
    if (screen == nullptr) {
        window_->move(place_);
        window_->resize(client_);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize room = area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    QSize size = client_.boundedTo(room);
    // A client area that scrolls one way needs the width of a scroll bar the other way.
    const int bar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
    // For example, a client of 800x600 in a room of 1016x573 is cut to 800x573, then widened by a
    // 17-pixel bar to 817.
    if (size.height() < client_.height()) size.setWidth(std::min(room.width(), size.width() + bar));
    if (size.width() < client_.width()) size.setHeight(std::min(room.height(), size.height() + bar));
    if (keepMinimum_) window_->setMinimumSize(client_.boundedTo(room));
    window_->resize(size);
    const QSize outer = size.grownBy(frame);
    // The inner min pulls the far edge onto the area; the outer max comes last, so a window too
    // large for it still shows its top left corner.
    const int left = std::max(area.left(), std::min(place_.x(), area.left() + area.width() - outer.width()));
    const int top = std::max(area.top(), std::min(place_.y(), area.top() + area.height() - outer.height()));
    window_->move(left, top);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    // Placed again with the frame once it is known, before the user can have moved the
    // window: on its first show, or when the window manager has framed it.
    if (watched == window_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        const QMargins frame = KnownFrame(window_);
        if (!frame.isNull()) {
            Place(frame);
        } else {
            // Other windows may have shown their frames by now: a better guess.
            awaitingFrame_ = true;
            const QMargins guess = GuessedFrame(window_);
            if (!FitsWith(guess)) Place(guess);
        }
    } else if (watched == window_ && event->type() == QEvent::Move && awaitingFrame_) {
        const QMargins frame = KnownFrame(window_);
        if (!frame.isNull()) {
            // Cleared before Place, whose own move sends another Move event through this filter.
            awaitingFrame_ = false;
            Place(frame);
        }
    }
    return QObject::eventFilter(watched, event);
}

GrowingClient::GrowingClient(QWidget* client, std::function<QSize()> design)
    : QObject(client), client_(client), design_(std::move(design)) {
    client->installEventFilter(this);
}

void GrowingClient::Stretch(QWidget* control) {
    // The geometry is recorded as the design's, so the control must not have followed a larger
    // client yet.
    followers_.append({control, control->geometry(), true});
    Follow();
}

void GrowingClient::KeepToBottom(QWidget* control) {
    followers_.append({control, control->geometry(), false});
    Follow();
}

bool GrowingClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) Follow();
    return QObject::eventFilter(watched, event);
}

void GrowingClient::Follow() {
    // Each direction is held at zero on its own: a 650x380 client with a 600x400 design gives
    // 50x0.
    const QSize extra = (client_->size() - design_()).expandedTo(QSize(0, 0));
    for (const Follower& follower : followers_) {
        if (follower.stretches)
            follower.control->setGeometry(QRect(follower.design.topLeft(), follower.design.size() + extra));
        else
            follower.control->move(follower.design.topLeft() + QPoint(0, extra.height()));
    }
}

QSize Reach(const QList<QWidget*>& controls) {
    QRect extent;
    for (const QWidget* control : controls) extent |= control->geometry();
    // QRect's right() is left + width - 1, hence the 1: a control at 10, 100 wide, gives 109 + 1 +
    // 4 = 114. An empty list gives 4x4.
    return QSize(extent.right() + 1 + kReachMargin, extent.bottom() + 1 + kReachMargin);
}

QScrollArea* ScrollingClient(QWidget* parent, QWidget* client, const char* name, QSize reach) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QLatin1String(name));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The area itself takes no focus, so the window's first control has it at start; Tab
    // scrolls the control it moves to into sight.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The resizable area fits the client to its viewport but not below this minimum, which is what
    // makes the scroll bars appear.
    client->setMinimumSize(reach);
    scroll->setWidget(client);
    return scroll;
}

}  // namespace quillon
