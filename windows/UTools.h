// The windows of the Tools menu's check and preview: plain top-level windows that show a
// result and change nothing. Each is made once, owned by the main window (so it closes
// with it), and shown again with the next result.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace quillon {

class TResultWindow : public QWidget {
    Q_OBJECT
public:
    // `table` chooses a table of columns under the text instead of text alone.
    TResultWindow(QWidget* parent, const char* name, const QString& title, bool table);

    // The lines above the result (which table, which file).
    void SetHeading(const QString& text);
    // The text, for a window of text.
    void SetText(const QString& text);
    // The columns and rows, for a window with a table; `rightAligned` per column.
    void SetTable(const QStringList& titles, const QList<QStringList>& rows, const QList<bool>& rightAligned);
    // Shows it as a window of a size that fits the screen, or brings it to the front.
    void Present();

private:
    QLabel* heading_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QTableWidget* table_ = nullptr;
    bool sized_ = false;
};

}  // namespace quillon
