// The channel table: the text cells of the main window's grid, with one row per channel
// (number, point name, unit, sign mark, memo) under a fixed header row, and the operations
// the window's commands carry out on it. Cells hold Shift-JIS bytes.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon {

class ChannelTable {
public:
    enum Column { kNumber = 0, kName = 1, kUnit = 2, kSign = 3, kMemo = 4 };
    static constexpr int kColumns = 5;
    static constexpr int kInitialRows = 50;  // the header row and 49 empty rows

    ChannelTable();

    // The visible row count, header row included. Lowering it keeps the texts of the
    // rows that drop out of view; they show again when the count grows back.
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);

    // A cell never written holds the empty text.
    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string text);

    // N: channel rows are rows 1 .. N.
    int ChannelCount() const { return channelCount_; }

    // Writes the header texts into row 0.
    void WriteHeaderRow();

    struct NewResult {
        int channels;
        int converted;
    };
    // Builds a table from a data file's header; with `strain` on, every channel whose unit
    // is exactly "μ" is marked for conversion. The file is read whole before anything
    // changes, so a refused file (FileError) leaves the table as it was.
    NewResult NewFromDataFile(const std::filesystem::path& path, bool strain);

    struct LoadResult {
        std::string memo;
        int channels;
        int converted;
    };
    // Loads a configuration file. The memo column keeps what each row held before. A file
    // without channel lines leaves every cell and the row count, and sets N to 0. Throws
    // FileError, leaving the table as it was.
    LoadResult LoadConfigFile(const std::filesystem::path& path);

    // Flips the keep mark to the convert mark; anything else becomes the keep mark.
    // Returns the converted count.
    int Toggle(int row);

    // Rows among 1 .. N whose sign cell is exactly the convert mark.
    int ConvertedCount() const;

    // Writes rows 1 .. N with `memo` as a configuration file. Throws FileError.
    void Save(const std::filesystem::path& path, const std::string& memo) const;

private:
    std::vector<std::array<std::string, kColumns>> cells_;  // grows, never shrinks
    int rowCount_ = kInitialRows;
    int channelCount_ = 0;
};

// The channel number as shown in column 0: "%4d".
std::string FormatChannelNumber(int number);

}  // namespace quillon
