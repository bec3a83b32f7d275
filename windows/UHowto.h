// The How-to window: the user guide in an editable text box.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// A plain top-level window, created hidden at start-up and afterwards only shown and hidden
// (see ShowModeless in ShowWindow.h). Its close box hides it, so whatever the user typed into
// the guide stays until the application ends; nothing reads or saves it. The controls keep
// their places and sizes when the window is resized.
namespace quillon {

class THowTo : public QWidget {
    Q_OBJECT

public:
    explicit THowTo(QWidget* parent = nullptr);

    // Takes the guide box's font down in size, from the one it has, until the longest line
    // of the guide fits the box's text width, so that no line wraps in the middle where a
    // font draws wider than the design's; 10 pixels at the least. Done at construction.
    static void FitGuideFont(QPlainTextEdit* memo);

private:
    QLabel* Label1;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
};

}  // namespace quillon
