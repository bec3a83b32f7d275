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

    // A cell shows at most this many characters of its text, its start: far more than a
    // column can show before the view elides the rest. The table keeps every byte.
    static constexpr int kMostShownCharacters = 256;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed as a whole (new table, load): decode and show it afresh. Throws
    // std::bad_alloc with the grid as it was.
    void Reload();
    // One table row changed (a toggle).
    void RowChanged(int tableRow);

private:
    QString Decoded(int column, int tableRow) const;

    const ChannelTable& table_;
    QVector<QStringList> rows_;  // decoded texts of the table's visible rows, header first
};

}  // namespace quillon
