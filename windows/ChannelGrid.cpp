#include "ChannelGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace quillon {
namespace {

constexpr int kFocusFrameWidth = 2;
constexpr int kNarrowestGrowingColumn = 8;

// The band along the edges of `inside` that the focus frame covers.
QRegion FrameBand(const QRect& inside) {
    const int w = kFocusFrameWidth;
    return QRegion(inside).subtracted(QRegion(inside.adjusted(w, w, -w, -w)));
}

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The whole text, when the cell shows less of it.
        const QString whole = index.data(Qt::ToolTipRole).toString();
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget != nullptr ? widget->style() : view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
        const bool cut = cell.fontMetrics.horizontalAdvance(whole) > text.width() - 2 * margin;
        if (whole.isEmpty() || !cut) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), whole, view, view->visualRect(index));
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index == view_->currentIndex()) option->state |= QStyle::State_Selected;
    }

private:
    QTableView* view_;
};

}  // namespace

ChannelGrid::ChannelGrid(QWidget* parent) : QTableView(parent) { setItemDelegate(new CellDelegate(this)); }

void ChannelGrid::keyboardSearch(const QString&) {}

void ChannelGrid::SetGrowingColumns(QList<int> columns) {
    growingColumns_ = std::move(columns);
    grownFrom_ = width();
}

void ChannelGrid::SetWidestColumn(std::function<int()> widest) { widest_ = std::move(widest); }

void ChannelGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (!widest_) return;
    QTimer::singleShot(0, this, [this] {
        if (!widest_) return;
        horizontalHeader()->setMaximumSectionSize(widest_());
        widest_ = nullptr;
    });
}

void ChannelGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (growingColumns_.isEmpty() || width() == grownFrom_) return;
    // The first column takes what does not divide evenly, so growing and shrinking by the
    // same width give each column back its width.
    const int gained = width() - grownFrom_;
    const int count = static_cast<int>(growingColumns_.size());
    grownFrom_ = width();
    for (int i = 0; i < count; ++i) {
        const int share = gained / count + (i == 0 ? gained % count : 0);
        const int column = growingColumns_[i];
        setColumnWidth(column, std::clamp(columnWidth(column) + share, kNarrowestGrowingColumn,
                                          std::max(kNarrowestGrowingColumn, horizontalHeader()->maximumSectionSize())));
    }
}

void ChannelGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    event->accept();
}

void ChannelGrid::mouseMoveEvent(QMouseEvent* event) {
    // A drag with the right or middle button alone does nothing.
    if (event->buttons() != Qt::NoButton && !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ChannelGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QTableView::mouseReleaseEvent(event);
    else
        event->accept();
}

void ChannelGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void ChannelGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ChannelGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(viewport());
    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    const QRect inside = viewport()->rect();
    for (int i = 0; i < kFocusFrameWidth; ++i) {
        painter.setPen(highlight);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inside.adjusted(i, i, -i - 1, -i - 1));
    }
}

void ChannelGrid::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int towardsTop = event->inverted() ? -delta.y() : delta.y();
    const QScrollBar* rows = verticalScrollBar();
    const bool atEnd = towardsTop > 0 ? rows->value() <= rows->minimum() : rows->value() >= rows->maximum();
    if (std::abs(delta.y()) > std::abs(delta.x()) && towardsTop != 0 && atEnd) {
        // The rows can go no further that way: the nearest enclosing area that scrolls takes
        // the wheel, as its own scroll bar would.
        for (QWidget* outer = parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(outer);
            if (area == nullptr || area->verticalScrollBar()->maximum() <= area->verticalScrollBar()->minimum())
                continue;
            QApplication::sendEvent(area->verticalScrollBar(), event);
            if (event->isAccepted()) return;
            break;
        }
    }
    QTableView::wheelEvent(event);
}

void ChannelGrid::scrollContentsBy(int dx, int dy) {
    // dx and dy count scroll bar steps, which are rows when the grid scrolls by rows: the
    // pixels moved are told by the offsets.
    const QPoint before(horizontalOffset(), verticalOffset());
    QTableView::scrollContentsBy(dx, dy);
    const QPoint moved = before - QPoint(horizontalOffset(), verticalOffset());
    // The scroll copied the viewport's pixels, the focus frame's among them: the copy of the
    // frame now lies across the rows, and the frame's own place holds rows without it. Both
    // are painted again.
    const QRegion band = FrameBand(viewport()->rect());
    viewport()->update(band.translated(moved) + band);
}

}  // namespace quillon
