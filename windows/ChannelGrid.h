// The main window's string grid: a table view that keeps its current cell where the user
// put it and always shows it.
#pragma once

#include <QTableView>
#include <functional>

namespace quillon {

// What the window's grid does beyond a plain table view:
// - only a press of the left button moves the current cell; right and middle presses and
//   typed letters (the view's type-ahead search) leave it where it is;
// - the current cell is drawn in the highlight colours whether or not it is selected and
//   whether or not the grid has the focus, and a frame in the highlight colour shows that
//   the grid has the keyboard focus; a scroll, which moves the viewport's pixels along with
//   the rows, repaints where the frame was and where it belongs, so no line of it is left
//   across the rows;
// - a cell whose text is cut shows its whole text as a tooltip;
// - the columns named by SetGrowingColumns take the width the grid gains;
// - the mouse wheel, once the rows are scrolled to their end that way, scrolls the area the
//   grid lies in (the window's client area on a small screen), as desktop programs do; the
//   keys scroll the grid alone.
class ChannelGrid : public QTableView {
public:
    explicit ChannelGrid(QWidget* parent);

    void keyboardSearch(const QString& search) override;

    // `columns` share among them, in equal parts, whatever width the grid gains beyond its
    // width now, and give it back as the grid narrows again (never below 8 pixels each, nor
    // past the header's maximum section size).
    void SetGrowingColumns(QList<int> columns);
    // The widest a column may be made (the header's maximum section size), worked out by
    // `widest` once the grid has first been shown, so that start-up does not wait for it.
    void SetWidestColumn(std::function<int()> widest);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QList<int> growingColumns_;
    int grownFrom_ = 0;  // the width the growing columns' widths are set for
    std::function<int()> widest_;
};

}  // namespace quillon
