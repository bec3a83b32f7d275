#include "ChannelTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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

// As "%4d" formats it: right-aligned in at least 4 characters. Done by hand because
// snprintf costs more than the rest of loading a row.
std::string_view ChannelNumberText(int number, char (&text)[16]) {
    char digits[12];
    const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    const std::size_t pad = n < 4 ? 4 - n : 0;
    std::memset(text, ' ', pad);
    std::memcpy(text + pad, digits, n);
    return {text, pad + n};
}

}  // namespace

std::string FormatChannelNumber(int number) {
    char text[16];
    return std::string(ChannelNumberText(number, text));
}

ChannelTable::ChannelTable() = default;

const std::string& ChannelTable::Cell(int column, int row) const {
    if (row < 0 || column < 0 || column >= kColumns) return kEmpty;
    const std::vector<std::string>& cells = cells_[static_cast<std::size_t>(column)];
    return static_cast<std::size_t>(row) < cells.size() ? cells[static_cast<std::size_t>(row)] : kEmpty;
}

void ChannelTable::SetCell(int column, int row, std::string text) {
    if (row < 0 || column < 0 || column >= kColumns) return;
    std::vector<std::string>& cells = cells_[static_cast<std::size_t>(column)];
    if (static_cast<std::size_t>(row) >= cells.size()) cells.resize(static_cast<std::size_t>(row) + 1);
    cells[static_cast<std::size_t>(row)] = std::move(text);
}

void ChannelTable::WriteHeaderRow() {
    for (int column : {kNumber, kName, kMemo, kUnit, kSign}) SetCell(column, 0, kHeaders[column]);
}

ChannelTable::Change ChannelTable::NewTable(DataHeader header, bool strain) const {
    Change change;
    const int n = header.channelCount;
    change.columns_ = kColumns;
    change.rows_ = n;
    change.rowCount_ = n + 1;
    change.channelCount_ = n;
    for (auto& cells : change.cells_) cells.resize(static_cast<std::size_t>(n) + 1);
    auto& [numbers, names, units, signs, memos] = change.cells_;  // in the order of Column
    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1), r = static_cast<std::size_t>(k);
        numbers[r] = FormatChannelNumber(k);
        names[r] = std::move(header.names[i]);
        memos[r] = std::move(header.memos[i]);
        signs[r] = strain && header.units[i] == kStrainUnit ? kConvertMark : kKeepMark;
        units[r] = std::move(header.units[i]);
        if (testing_hooks::rowBuilt) testing_hooks::rowBuilt(k);
    }
    return change;
}

void ChannelTable::Change::SetMark(int row, bool convert) {
    cells_[kSign].at(static_cast<std::size_t>(row)) = convert ? kConvertMark : kKeepMark;
}

ChannelTable::Change ChannelTable::Load(ConfigReader& file, Change spare) const {
    Change change = std::move(spare);
    change.memo = file.Memo();
    change.columns_ = kMemo;  // every column before the memo
    auto& numbers = change.cells_[kNumber];
    auto& names = change.cells_[kName];
    auto& units = change.cells_[kUnit];
    auto& signs = change.cells_[kSign];
    // Room for every row the file can hold, so that no column moves while it is read; the
    // rows a spare already has keep their texts' room.
    const std::size_t most = file.MostChannels() + 1;
    for (int column = 0; column < kMemo; ++column) {
        std::vector<std::string>& cells = change.cells_[static_cast<std::size_t>(column)];
        cells.reserve(most);
        if (cells.empty()) cells.emplace_back();  // row 0, not part of the change
    }
    ConfigLine line;
    int n = 0;
    char number[16];
    while (file.Next(line)) {
        const auto r = static_cast<std::size_t>(++n);
        for (int column = 0; column < kMemo; ++column) {
            std::vector<std::string>& cells = change.cells_[static_cast<std::size_t>(column)];
            if (cells.size() == r) cells.emplace_back();
        }
        numbers[r].assign(ChannelNumberText(n, number));
        names[r].assign(line.name);
        units[r].assign(line.unit);
        signs[r].assign(line.keep ? kKeepMark : kConvertMark);
        if (testing_hooks::rowBuilt) testing_hooks::rowBuilt(n);
    }
    change.rows_ = n;
    change.rowCount_ = n == 0 ? rowCount_ : n + 1;
    change.channelCount_ = n;
    return change;
}

ChannelTable::Change ChannelTable::Load(ConfigReader& file) const { return Load(file, Change()); }

void ChannelTable::Swap(Change& change) {
    const auto written = static_cast<std::size_t>(change.rows_);
    const auto columns = static_cast<std::size_t>(written == 0 ? 0 : change.columns_);
    // The one allocation comes first: both sides of each column the change writes are made
    // as long as the longer, so that the rows it does not write (row 0, rows past its end)
    // can stay where they are. Rows past the end read as empty, so adding them changes
    // nothing that shows.
    for (std::size_t column = 0; column < columns; ++column) {
        auto& mine = cells_[column];
        auto& theirs = change.cells_[column];
        const std::size_t size = std::max({mine.size(), theirs.size(), written + 1});
        mine.resize(size);
        theirs.resize(size);
    }
    // Then the columns change hands whole, the rows the change does not write first
    // exchanged back.
    for (std::size_t column = 0; column < columns; ++column) {
        auto& mine = cells_[column];
        auto& theirs = change.cells_[column];
        mine[0].swap(theirs[0]);
        for (std::size_t row = written + 1; row < mine.size(); ++row) mine[row].swap(theirs[row]);
        mine.swap(theirs);
    }
    std::swap(rowCount_, change.rowCount_);
    std::swap(channelCount_, change.channelCount_);
}

int ChannelTable::Toggle(int row) {
    if (row >= 1 && row < rowCount_)
        SetCell(kSign, row, std::string(Cell(kSign, row) == kKeepMark ? kConvertMark : kKeepMark));
    return ConvertedCount();
}

int ChannelTable::ConvertedCount() const {
    const std::vector<std::string>& signs = cells_[kSign];
    const auto rows = std::min(signs.size(), static_cast<std::size_t>(channelCount_) + 1);
    int count = 0;
    for (std::size_t row = 1; row < rows; ++row)
        if (signs[row] == kConvertMark) ++count;
    return count;
}

namespace {

std::vector<ConfigRow> Rows(const ChannelTable& table) {
    std::vector<ConfigRow> rows;
    rows.reserve(static_cast<std::size_t>(table.ChannelCount()));
    for (int row = 1; row <= table.ChannelCount(); ++row)
        rows.push_back({table.Cell(ChannelTable::kSign, row), table.Cell(ChannelTable::kName, row),
                        table.Cell(ChannelTable::kUnit, row)});
    return rows;
}

}  // namespace

void ChannelTable::Save(const std::filesystem::path& path, const std::string& memo) const {
    WriteConfigFile(path, memo, Rows(*this));
}

std::string ChannelTable::FileBytes(const std::string& memo) const { return ConfigFileBytes(memo, Rows(*this)); }

}  // namespace quillon
