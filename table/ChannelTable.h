// The channel table: the text cells of the main window's grid, with one row per channel
// (number, point name, unit, sign mark, memo) under a fixed header row, and the operations
// the window's commands carry out on it. Cells hold Shift-JIS bytes.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon {

class ConfigReader;
struct DataHeader;

class ChannelTable {
public:
    enum Column { kNumber = 0, kName = 1, kUnit = 2, kSign = 3, kMemo = 4 };
    static constexpr int kColumns = 5;
    static constexpr int kInitialRows = 50;  // the header row and 49 empty rows

    ChannelTable();

    // The visible row count, header row included. Rows that drop out of view keep their
    // texts; they show again when the count grows back.
    int RowCount() const { return rowCount_; }

    // A cell never written holds the empty text.
    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string text);

    // N: channel rows are rows 1 .. N.
    int ChannelCount() const { return channelCount_; }

    // Writes the header texts into row 0.
    void WriteHeaderRow();

    // A new table or a load, built aside from what was read: the rows it writes, with the
    // row count and N it sets. Swap puts it into the table whole, so a failure while
    // reading or building (a refused file, memory running out) changes nothing.
    class Change {
    public:
        int Channels() const { return channelCount_; }  // N once swapped in
        std::string memo;                               // a load's memo; empty for a new table
        // Gives a row of a new table the convert or the keep mark before it is swapped in.
        void SetMark(int row, bool convert);

    private:
        friend class ChannelTable;
        // By column, then by row: rows 1 .. rows_ of columns 0 .. columns_ - 1 are
        // written; row 0 and rows past rows_ are not part of the change.
        std::array<std::vector<std::string>, kColumns> cells_;
        int columns_ = 0;
        int rows_ = 0;
        int rowCount_ = 0;
        int channelCount_ = 0;
    };

    // A new table from a data file's header; with `strain` on, every channel whose unit is
    // exactly "μ" is marked for conversion.
    Change NewTable(DataHeader header, bool strain) const;
    // A load of a configuration file, read to its end: the memo column keeps what each row
    // held before. A file without channel lines leaves every cell and the row count, and
    // sets N to 0. The cells are cut straight from the reader's lines into `spare`'s
    // (a change swapped out before, say), whose rows and texts are reused.
    Change Load(ConfigReader& file, Change spare) const;
    Change Load(ConfigReader& file) const;

    // Exchanges the rows, row count and N of `change` with the table's: afterwards the table
    // holds the change and the change what the table held, so a second Swap puts the table
    // back. Either it throws std::bad_alloc with nothing changed, or it swaps.
    void Swap(Change& change);

    // Flips the keep mark to the convert mark; anything else becomes the keep mark.
    // Returns the converted count.
    int Toggle(int row);

    // Rows among 1 .. N whose sign cell is exactly the convert mark.
    int ConvertedCount() const;

    // Writes rows 1 .. N with `memo` as a configuration file. Throws MemoError,
    // LineBreakingText or LineTooLongToSave before writing anything, FileError when it
    // cannot write (see WriteConfigFile).
    void Save(const std::filesystem::path& path, const std::string& memo) const;
    // The bytes Save writes. Throws as it does before writing.
    std::string FileBytes(const std::string& memo) const;

private:
    // By column, then by row; a column grows, never shrinks, and a row past its end reads
    // as empty.
    std::array<std::vector<std::string>, kColumns> cells_;
    int rowCount_ = kInitialRows;
    int channelCount_ = 0;
};

// The channel number as shown in column 0: "%4d".
std::string FormatChannelNumber(int number);

}  // namespace quillon
