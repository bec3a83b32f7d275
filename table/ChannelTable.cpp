#include "ChannelTable.h"

#include <charconv>

#include "ChannelMarks.h"
#include "ConfigFile.h"
#include "DataFile.h"

namespace quillon {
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

ChannelTable::NewResult ChannelTable::NewFromDataFile(const std::filesystem::path& path, bool strain) {
    DataHeader header = ReadDataHeader(path);
    const int n = header.channelCount;
    channelCount_ = n;
    SetRowCount(n + 1);
    int converted = 0;
    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        SetCell(kNumber, k, FormatChannelNumber(k));
        SetCell(kName, k, std::move(header.names[i]));
        SetCell(kMemo, k, std::move(header.memos[i]));
        const bool strainChannel = header.units[i] == kStrainUnit;
        SetCell(kUnit, k, std::move(header.units[i]));
        const bool convert = strain && strainChannel;
        SetCell(kSign, k, std::string(convert ? kConvertMark : kKeepMark));
        if (convert) ++converted;
    }
    return {n, converted};
}

ChannelTable::LoadResult ChannelTable::LoadConfigFile(const std::filesystem::path& path) {
    ConfigFile file = ReadConfigFile(path);
    channelCount_ = 0;
    for (ConfigEntry& entry : file.entries) {
        const int r = ++channelCount_;
        SetRowCount(r + 1);
        SetCell(kNumber, r, FormatChannelNumber(r));
        SetCell(kName, r, std::move(entry.name));
        SetCell(kUnit, r, std::move(entry.unit));
        SetCell(kSign, r, std::string(entry.keep ? kKeepMark : kConvertMark));
    }
    return {std::move(file.memo), channelCount_, ConvertedCount()};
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
