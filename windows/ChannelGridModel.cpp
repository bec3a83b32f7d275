#include "ChannelGridModel.h"

#include "ShiftJis.h"

namespace quillon {

ChannelGridModel::ChannelGridModel(const ChannelTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    Reload();
}

int ChannelGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) - 1;
}

int ChannelGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ChannelTable::kColumns;
}

QVariant ChannelGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // A cell shows the start of its text; its tooltip, the whole of it.
    if (role == Qt::ToolTipRole) return DecodeShiftJis(table_.Cell(index.column(), index.row() + 1));
    if (role != Qt::DisplayRole) return {};
    return rows_[index.row() + 1][index.column()];
}

QVariant ChannelGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ChannelTable::kColumns) return {};
    if (role == Qt::DisplayRole) return rows_.isEmpty() ? QString() : rows_[0][section];
    // The header texts begin with spaces and read left-aligned.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QString ChannelGridModel::Decoded(int column, int tableRow) const {
    // The columns are narrow and cannot be widened, so the view elides a long text anyway;
    // but it lays out the whole of it on every paint. Only the start can ever be seen, so
    // only the start is decoded and shown. A character takes at most two bytes, so the
    // first 2 * kMostShownCharacters + 2 bytes give every character shown, and a double-
    // byte character cut at their end falls past what is shown.
    const std::string_view cell = table_.Cell(column, tableRow);
    QString text = DecodeShiftJis(cell.substr(0, 2 * kMostShownCharacters + 2));
    if (text.size() > kMostShownCharacters) {
        qsizetype shown = kMostShownCharacters;
        if (text.at(shown - 1).isHighSurrogate()) --shown;
        text.truncate(shown);
        text.squeeze();  // a truncated text keeps its room otherwise, for every cell
    }
    return text;
}

void ChannelGridModel::Reload() {
    // Decoded aside and swapped in, so a failure leaves the grid as it was.
    QVector<QStringList> rows;
    rows.reserve(table_.RowCount());
    for (int row = 0; row < table_.RowCount(); ++row) {
        QStringList cells;
        cells.reserve(ChannelTable::kColumns);
        for (int column = 0; column < ChannelTable::kColumns; ++column) cells << Decoded(column, row);
        rows.push_back(std::move(cells));
    }
    beginResetModel();
    rows_.swap(rows);
    endResetModel();
}

void ChannelGridModel::MarkChanged(int tableRow) {
    if (tableRow < 1 || tableRow >= rows_.size()) return;
    rows_[tableRow][ChannelTable::kSign] = Decoded(ChannelTable::kSign, tableRow);
    const QModelIndex cell = index(tableRow - 1, ChannelTable::kSign);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

}  // namespace quillon
