#include "ChannelTable.h"

#include <charconv>

#include "ChannelMarks.h"
#include "ChannelTableHooks.h"
#include "ConfigFile.h"
#include "DataFile.h"

namespace quillon {

namespace testing_hooks {
void (*rowBuilt)(int) = nullptr;
}  // namespace testing_hooks

namespace {

const std::string kEmpty;

// Header row texts in Shift-JIS: "  CH", "  計　測　点", " 単位", " 符号", "  メ　　　モ".
const char* const kHeaders[ChannelTable::kColumns] = {
    "  CH",
    "  \x8C\x76\x81\x40\x91\xAA\x81\x40\x93\x5F",
    " \x92\x50\x88\xCA",
    " \x95\x84\x8D\x86",
    "  \x83\x81\x81\x40\x81\x40\x81\x40\x83\x82",
};

}  // namespace

std::string FormatChannelNumber(int number) {
    // As "%4d" formats it: right-aligned in at least 4 characters. Done by hand because
    // snprintf costs more than the rest of loading a row.
    char digits[16];
    const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    std::string text(n < 4 ? 4 - n : 0, ' ');
    text.append(digits, n);
    return text;
}

ChannelTable::ChannelTable() : cells_(kInitialRows) {}

void ChannelTable::SetRowCount(int rows) {
    rowCount_ = rows;
    if (static_cast<std::size_t>(rows) > cells_.size()) cells_.resize(static_cast<std::size_t>(rows));
}

const std::string& ChannelTable::Cell(int column, int row) const {
    if (row < 0 || column < 0 || column >= kColumns || static_cast<std::size_t>(row) >= cells_.size())
        return kEmpty;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void ChannelTable::SetCell(int column, int row, std::string text) {
    if (row < 0 || column < 0 || column >= kColumns) return;
    if (static_cast<std::size_t>(row) >= cells_.size()) cells_.resize(static_cast<std::size_t>(row) + 1);
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
}

void ChannelTable::WriteHeaderRow() {
    for (int column : {kNumber, kName, kMemo, kUnit, kSign}) SetCell(column, 0, kHeaders[column]);
}

ChannelTable::Change ChannelTable::NewTable(DataHeader header, bool strain) const {
    Change change;
    const int n = header.channelCount;
    change.columns_ = kColumns;
    change.rowCount_ = n + 1;
    change.channelCount_ = n;
    change.rows_.resize(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        auto& row = change.rows_[i];
        row[kNumber] = FormatChannelNumber(k);
        row[kName] = std::move(header.names[i]);
        row[kMemo] = std::move(header.memos[i]);
        row[kSign] = strain && header.units[i] == kStrainUnit ? kConvertMark : kKeepMark;
        row[kUnit] = std::move(header.units[i]);
        if (testing_hooks::rowBuilt) testing_hooks::rowBuilt(k);
    }
    return change;
}

ChannelTable::Change ChannelTable::Load(ConfigFile file) const {
    Change change;
    const int n = static_cast<int>(file.entries.size());
    change.memo = std::move(file.memo);
    change.columns_ = kMemo;  // every column before the memo
    change.rowCount_ = n == 0 ? rowCount_ : n + 1;
    change.channelCount_ = n;
    change.rows_.resize(file.entries.size());
    for (int r = 1; r <= n; ++r) {
        ConfigEntry& entry = file.entries[static_cast<std::size_t>(r - 1)];
        auto& row = change.rows_[static_cast<std::size_t>(r - 1)];
        row[kNumber] = FormatChannelNumber(r);
        row[kName] = std::move(entry.name);
        row[kUnit] = std::move(entry.unit);
        row[kSign] = entry.keep ? kKeepMark : kConvertMark;
        if (testing_hooks::rowBuilt) testing_hooks::rowBuilt(r);
    }
    return change;
}

void ChannelTable::Swap(Change& change) {
    // The one allocation comes first; rows past the end read as empty, so adding them
    // changes nothing that shows.
    if (change.rows_.size() + 1 > cells_.size()) cells_.resize(change.rows_.size() + 1);
    for (std::size_t i = 0; i < change.rows_.size(); ++i)
        for (int column = 0; column < change.columns_; ++column)
            cells_[i + 1][static_cast<std::size_t>(column)].swap(change.rows_[i][static_cast<std::size_t>(column)]);
    std::swap(rowCount_, change.rowCount_);
    std::swap(channelCount_, change.channelCount_);
}

int ChannelTable::Toggle(int row) {
    if (row >= 1 && row < rowCount_)
        SetCell(kSign, row, std::string(Cell(kSign, row) == kKeepMark ? kConvertMark : kKeepMark));
    return ConvertedCount();
}

int ChannelTable::ConvertedCount() const {
    int count = 0;
    for (int row = 1; row <= channelCount_; ++row)
        if (Cell(kSign, row) == kConvertMark) ++count;
    return count;
}

void ChannelTable::Save(const std::filesystem::path& path, const std::string& memo) const {
    std::vector<ConfigRow> rows;
    rows.reserve(static_cast<std::size_t>(channelCount_));
    for (int row = 1; row <= channelCount_; ++row)
        rows.push_back({Cell(kSign, row), Cell(kName, row), Cell(kUnit, row)});
    WriteConfigFile(path, memo, rows);
}

}  // namespace quillon
