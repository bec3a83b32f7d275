// A label that shows a path: where the whole path is wider than the room the label has in
// its parent, the middle is left out ("…") so that the start and the file name show.
#pragma once

#include <QLabel>

namespace quillon {

class PathLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The room the text has: from the label's left edge to the parent's right edge, less
    // a margin as wide as the label's own distance from the parent's left edge.
    int Room() const;
    // The text as drawn: the whole of text(), or its start and end with "…" between.
    // text() stays the whole path (for the tooltip, screen readers and copying).
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon
