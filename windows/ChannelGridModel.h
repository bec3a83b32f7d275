// Shows the channel table in the main window's grid: the table's row 0 is the grid's fixed
// header row (the horizontal header), and its row r is the view's row r - 1. Cells are
// Shift-JIS bytes, decoded here for display only, when the view asks for them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <vector>

#include "Document.h"

namespace quillon {

class ChannelGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ChannelGridModel(const Document& document, QObject* parent);

    // A cell shows at most this many characters of its text, its start: more than the
    // widest column can show of the narrowest characters before the view elides the rest,
    // and few enough that laying the text out for that costs next to nothing. The table
    // keeps every byte.
    static constexpr int kMostShownCharacters = 256;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed as a whole (new table, load): shows it afresh. Throws
    // std::bad_alloc with the grid as it was.
    void Reload();
    // Marks table rows that need the user's look: their number and name cells are drawn on
    // a yellow ground, and the number cell's tooltip gives the reason. Indexed by table row;
    // an empty reason marks nothing. Reload clears the marks (a new table, a load).
    void SetLookRows(std::vector<QString> reasons);
    // The reason table row `tableRow` is marked for, empty when it is not.
    QString LookReason(int tableRow) const;

    // The sign mark of one table row changed (a toggle): only that cell is shown again.
    void MarkChanged(int tableRow);

private:
    QString Decoded(int column, int tableRow) const;
    // The text a cell shows, decoded on first use and kept while it stays in the cache;
    // nothing when memory runs out.
    QVariant Shown(int column, int tableRow) const;

    const Document& document_;
    std::vector<QString> lookReasons_;  // by table row; see SetLookRows
    int rows_ = 0;        // the table's visible rows at the last Reload, header included
    QStringList header_;  // decoded texts of row 0

    // The cells decoded last, each in the slot of its place in the table: a screenful of
    // rows (about 22 of them, 5 cells each) takes consecutive slots and never pushes one
    // of its own cells out, so a repaint or a scroll by a few rows decodes only what is new.
    struct CachedCell {
        int tableRow = -1;  // -1: empty slot
        int column = 0;
        QString text;
    };
    static constexpr int kCachedCells = 512;
    mutable std::array<CachedCell, kCachedCells> cache_;
};

}  // namespace quillon
