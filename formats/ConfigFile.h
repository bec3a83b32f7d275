// Sign-conversion configuration file ("*.txt", Shift-JIS, CR LF line ends):
//   line 1   the title "構成ファイル"
//   line 2   the memo
//   line 3+  one channel line per row: T or C, the channel number, point name, unit
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TextEncoding.h"
#include "TextReader.h"

namespace quillon {

// The cap on a configuration file's lines (see TextReader), for reading and for writing:
// a line is written only when it reads back. Real lines are far shorter.
constexpr std::size_t kMaxConfigLineBytes = 4096;

// The most channel lines a configuration file may have. A data file has at most 120
// channels and every table is made from one, so no real configuration file comes near;
// a file with more (ten megabytes of empty lines would be ten million rows) is refused
// before anything is built from it. At this many lines of kMaxConfigLineBytes the table takes
// about 20 MB, and while a load replaces such a table both are held for a moment.
constexpr int kMaxConfigChannels = 5000;

// Shift-JIS bytes of the fixed title line.
extern const char* const kConfigTitle;

// One row to write. It views the texts of the caller's table, which must outlive the write.
struct ConfigRow {
    std::string_view mark;  // the row's sign cell: exactly the keep mark writes T, anything else C
    std::string_view name;
    std::string_view unit;
};

struct ConfigEntry {
    bool keep = false;  // field 0 begins with "T"
    std::string name;   // field 2
    std::string unit;   // field 3
};

struct ConfigFile {
    std::string memo;  // line 2 up to its first comma
    std::vector<ConfigEntry> entries;
    bool plainlyUtf8 = false;  // its lines look like UTF-8, not Shift-JIS (see Utf8Look)
    bool titled = false;       // line 1 is the title "構成ファイル"
};

// A memo that cannot be written as the file's line 2 and read back as it is: it holds a
// character that would end or cut the line (LF, CR, NUL, or 1A, at which the reader stops),
// a comma (the memo is read back up to its first comma), one Shift-JIS has no code for
// (found when a typed memo is encoded), or it is longer than a line the readers take back.
class MemoError : public std::runtime_error {
public:
    enum class Reason { ControlCharacter, NotShiftJis, TooLong, Comma };
    MemoError(Reason reason, std::u16string character, std::size_t bytes = 0)
        : std::runtime_error("memo cannot be saved"), reason(reason), character(std::move(character)), bytes(bytes) {}
    Reason reason;
    std::u16string character;  // the refused character: one UTF-16 unit, or a surrogate pair
    std::size_t bytes;         // the memo's length in Shift-JIS, for TooLong
};

// Throws MemoError when the memo's bytes cannot be written as line 2.
void CheckMemo(std::string_view memo);

// A point name or unit holding a byte that would end or cut its line in the file: LF, CR,
// NUL or 1A (the reader stops at 1A). The writer refuses such a text before it writes
// anything.
class LineBreakingText : public std::runtime_error {
public:
    enum class Field { Name, Unit };
    LineBreakingText(Field field, int row, unsigned char byte)
        : std::runtime_error("text would break the configuration file's lines"), field(field), row(row), byte(byte) {}
    Field field;
    int row;  // 1 for the first channel row
    unsigned char byte;
};

// A channel line longer than the readers take back (kMaxConfigLineBytes with its CR): a
// point name and a unit of a data file may each be up to a data line long, so a channel
// line can be longer than a configuration reader accepts. The writer refuses it before it writes anything.
class LineTooLongToSave : public std::runtime_error {
public:
    LineTooLongToSave(int row, std::size_t bytes)
        : std::runtime_error("line too long to read back"), row(row), bytes(bytes) {}
    int row;            // 1 for the first channel row
    std::size_t bytes;  // of the line before its CR LF
};

// Writes the file safely (see SaveTextFile in SafeSave.h), CR LF line ends. Throws MemoError,
// LineBreakingText or LineTooLongToSave before writing anything, or FileError when it cannot write.
void WriteConfigFile(const std::filesystem::path& path, const std::string& memo,
                     const std::vector<ConfigRow>& rows);
// The bytes WriteConfigFile writes, for a file or a stream. Throws MemoError,
// LineBreakingText or LineTooLongToSave as it does.
std::string ConfigFileBytes(const std::string& memo, const std::vector<ConfigRow>& rows);

// One channel line as read: views of the reader's bytes, valid until it reads the next line.
struct ConfigLine {
    bool keep = false;      // field 0 begins with "T"
    std::string_view name;  // field 2
    std::string_view unit;  // field 3
};

// Reads a configuration file one channel line at a time, without copying a line: a load
// cuts the fields straight into the table's cells.
class ConfigReader {
public:
    // Opens a file and reads lines 1 and 2. Throws FileError when it cannot be opened, is
    // not a regular file or cannot be read, and when it has fewer than two lines or a line
    // longer than kMaxConfigLineBytes.
    explicit ConfigReader(const TextSource& source);
    // The same for bytes in memory, which must outlive the reader.
    explicit ConfigReader(std::string_view bytes);

    // Line 2 up to its first comma.
    const std::string& Memo() const { return memo_; }

    // The most channel lines the file can hold as its size tells: the shortest real one
    // ("T,1,,\r\n" of a channel without name and unit) has 7 bytes. Never more than
    // kMaxConfigChannels. For a stream, whose size is not known, a data file's most channels.
    std::size_t MostChannels() const;

    // Reads the next channel line. Returns false at the end of the file. Throws FileError
    // for a line longer than kMaxConfigLineBytes, more than kMaxConfigChannels channel lines, or
    // a read that fails.
    bool Next(ConfigLine& line);

    // Whether the lines read so far look like UTF-8, not Shift-JIS (see Utf8Look).
    bool PlainlyUtf8() const { return look_.Plain(); }
    // The file as it was opened, and another user's file passed over at its backup's name
    // (see TextReader).
    const FileStamp& Stamp() const { return reader_.Stamp(); }
    const std::string& ForeignBackup() const { return reader_.ForeignBackup(); }
    const ByteDigest& Digest() const { return reader_.Digest(); }
    // Whether line 1 is the title "構成ファイル".
    bool Titled() const { return titled_; }

private:
    void ReadFirstLines();

    TextReader reader_;
    Utf8Look look_;
    std::string memo_;
    int channels_ = 0;
    bool titled_ = false;
};

// Reads a whole file into its entries. Throws as ConfigReader does.
ConfigFile ReadConfigFile(const TextSource& source);

// A configuration file held in memory. Throws FileError when it has fewer than two lines,
// a line longer than kMaxConfigLineBytes, or more than kMaxConfigChannels channel lines.
ConfigFile ParseConfigFile(std::string_view bytes);

}  // namespace quillon
