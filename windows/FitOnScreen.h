// Sizeable windows of the design on screens smaller than it was drawn for: a window goes
// where the design puts it when the screen has room, and is moved, or made smaller with its
// client area scrolling, where it has not. Made larger, a window can let controls follow.
#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QScrollArea;
class QWidget;

namespace quillon {

// Puts a top-level window at the design's `place` (the corner of its frame) with the
// design's client size `client`, where the available area of the screen there holds it
// with its frame. Where it does not, the window is moved onto that area, and where even
// that is not enough, made as large as the area allows: the client area's scroll area
// (ScrollingClient) then reaches every control. With `keepMinimum`, the window cannot be
// made smaller than the design's size, or than what the area holds if that is less.
//
// The frame is guessed until the window manager has drawn it (from another visible window,
// else the design's own 4-pixel border and 19-pixel caption); the window is placed again
// with its real frame once that is known, on its first show or when the window manager
// has framed it.
class ScreenFit : public QObject {
public:
    ScreenFit(QWidget* window, QPoint place, QSize client, bool keepMinimum);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(const QMargins& frame);
    bool FitsWith(const QMargins& frame) const;

    QWidget* window_;
    QPoint place_;
    QSize client_;
    bool keepMinimum_;
    bool shown_ = false;
    bool awaitingFrame_ = false;
};

// A client area that lets some controls follow it when the window is made larger than the
// design's size: a stretched control grows by the width and height the client area has beyond
// the design's client size, a control kept to the bottom moves down by that height, and every
// other control keeps its place. At the design's size and below (where the client area
// scrolls), every control stands where the design puts it. `design` gives the design's client
// size when asked, at each resize (it may depend on the height of the window's menu bar).
class GrowingClient : public QObject {
public:
    GrowingClient(QWidget* client, std::function<QSize()> design);

    // Each control is taken at its place and size now, the design's.
    void Stretch(QWidget* control);
    void KeepToBottom(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Follower {
        QWidget* control;
        QRect design;
        bool stretches;
    };
    void Follow();

    QWidget* client_;
    std::function<QSize()> design_;
    QList<Follower> followers_;
};

// What a client area must show of itself to reach every one of `controls`: their extent
// and a margin of kReachMargin pixels below and beside them.
inline constexpr int kReachMargin = 4;
QSize Reach(const QList<QWidget*>& controls);

// Makes `client` the content of a new frameless scroll area `name` in `parent`: the client
// fills the area when the area is larger, and scrolls when the area is smaller than
// `reach`. The client's controls keep their places.
QScrollArea* ScrollingClient(QWidget* parent, QWidget* client, const char* name, QSize reach);

}  // namespace quillon
