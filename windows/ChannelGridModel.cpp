#include "ChannelGridModel.h"

#include <QColor>
#include <new>

#include "ShiftJis.h"

namespace quillon {

ChannelGridModel::ChannelGridModel(const Document& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {
    Reload();
}

int ChannelGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - 1; }

int ChannelGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Document::kColumns; }

QVariant ChannelGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int tableRow = index.row() + 1;
    const bool looked = index.column() == Document::kNumber || index.column() == Document::kName;
    if (looked && (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
        const QString reason = LookReason(tableRow);
        if (!reason.isEmpty() && role == Qt::BackgroundRole) return QColor(255, 224, 96);
        if (!reason.isEmpty() && index.column() == Document::kNumber) return reason;
    }
    // A cell shows the start of its text; its tooltip, the whole of it.
    if (role == Qt::ToolTipRole) return DecodeShiftJis(document_.Cell(index.column(), index.row() + 1));
    if (role != Qt::DisplayRole) return {};
    return Shown(index.column(), index.row() + 1);
}

QVariant ChannelGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= Document::kColumns) return {};
    if (role == Qt::DisplayRole) return header_.value(section);
    // The header texts begin with spaces and read left-aligned.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QString ChannelGridModel::Decoded(int column, int tableRow) const {
    // No column is wider than kMostShownCharacters of the narrowest characters (the window
    // keeps them so), so the view elides a long text anyway; but it lays out the whole of it
    // on every paint. Only the start can ever be seen, so
    // only the start is decoded and shown. A character takes at most two bytes, so the
    // first 2 * kMostShownCharacters + 2 bytes give every character shown, and a double-
    // byte character cut at their end falls past what is shown.
    const std::string_view cell = document_.Cell(column, tableRow);
    QString text = DecodeShiftJis(cell.substr(0, 2 * kMostShownCharacters + 2));
    if (text.size() > kMostShownCharacters) {
        qsizetype shown = kMostShownCharacters;
        if (text.at(shown - 1).isHighSurrogate()) --shown;
        text.truncate(shown);
        text.squeeze();  // a truncated text keeps its room otherwise, for every cell
    }
    return text;
}

QVariant ChannelGridModel::Shown(int column, int tableRow) const {
    CachedCell& slot = cache_[static_cast<std::size_t>(tableRow * Document::kColumns + column) % kCachedCells];
    if (slot.tableRow != tableRow || slot.column != column) {
        try {
            QString text = Decoded(column, tableRow);
            slot.text.swap(text);
        } catch (const std::bad_alloc&) {
            slot.tableRow = -1;
            return {};  // drawn empty this time; nothing is kept, so the next paint tries again
        }
        slot.tableRow = tableRow;
        slot.column = column;
    }
    return slot.text;
}

void ChannelGridModel::Reload() {
    // Only the header row is decoded here, aside, so a failure leaves the grid as it was;
    // the other rows are decoded as the view draws them.
    QStringList header;
    header.reserve(Document::kColumns);
    for (int column = 0; column < Document::kColumns; ++column) header << Decoded(column, 0);
    beginResetModel();
    lookReasons_.clear();
    header_.swap(header);
    rows_ = document_.RowCount();
    for (CachedCell& slot : cache_) {
        slot.tableRow = -1;
        slot.text.clear();
    }
    endResetModel();
}

void ChannelGridModel::SetLookRows(std::vector<QString> reasons) {
    lookReasons_.swap(reasons);
    if (rows_ > 1) emit dataChanged(index(0, Document::kNumber), index(rows_ - 2, Document::kName));
}

QString ChannelGridModel::LookReason(int tableRow) const {
    const auto row = static_cast<std::size_t>(tableRow);
    return tableRow >= 0 && row < lookReasons_.size() ? lookReasons_[row] : QString();
}

void ChannelGridModel::MarkChanged(int tableRow) {
    if (tableRow < 1 || tableRow >= rows_) return;
    CachedCell& slot = cache_[static_cast<std::size_t>(tableRow * Document::kColumns + Document::kSign) % kCachedCells];
    if (slot.tableRow == tableRow && slot.column == Document::kSign) slot.tableRow = -1;
    const QModelIndex cell = index(tableRow - 1, Document::kSign);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

}  // namespace quillon
