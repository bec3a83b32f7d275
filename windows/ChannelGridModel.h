// Shows the channel table in the main window's grid: the table's row 0 is the grid's fixed
// header row (the horizontal header), and its row r is the view's row r - 1. Cells are
// Shift-JIS bytes, decoded here for display only.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include "ChannelTable.h"

namespace quillon {

class ChannelGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ChannelGridModel(const ChannelTable& table, QObject* parent);

    // A cell shows at most this many characters of its text, its start: more than the
    // widest column can show of the narrowest characters before the view elides the rest,
    // and few enough that laying the text out for that costs next to nothing. The table
    // keeps every byte.
    static constexpr int kMostShownCharacters = 64;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed as a whole (new table, load): decode and show it afresh. Throws
    // std::bad_alloc with the grid as it was.
    void Reload();
    // The sign mark of one table row changed (a toggle): only that cell is decoded again.
    void MarkChanged(int tableRow);

private:
    QString Decoded(int column, int tableRow) const;

    const ChannelTable& table_;
    QVector<QStringList> rows_;  // decoded texts of the table's visible rows, header first
};

}  // namespace quillon
