// Header of a standard-format measurement data file ("*.csv", Shift-JIS): line 1 is
// ignored, line 2 holds one measurement point name per channel, line 3 one memo and
// line 4 one unit. A new table reads nothing after line 4; a preview reads data rows on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TextReader.h"

namespace quillon {

// The most channels a data file may have.
constexpr int kMaxChannels = 120;

// The cap on a data file's lines, line 1 included (see TextReader): 120 fields of 512
// bytes fit. Measurement systems write long point names and memos, and nothing of line 1
// is kept, so the cap only bounds what a header read costs: four lines of it.
constexpr std::size_t kMaxDataLineBytes = 64 * 1024;

struct DataHeader {
    int channelCount = 0;            // the number of fields of line 2
    std::vector<std::string> names;  // channelCount entries each, in channel order
    std::vector<std::string> memos;  // (none where the read skipped them: DataHeaderMemos)
    std::vector<std::string> units;
    bool plainlyUtf8 = false;  // lines 1 to 4 look like UTF-8, not Shift-JIS (see Utf8Look)
};

// Whether a header read keeps the memos of line 3: a check of a data file, which compares
// names and units only, leaves the list empty (line 3 is still read and held to the caps).
enum class DataHeaderMemos { Kept, Skipped };

// Reads the header of a file: at most four lines, each of at most kMaxDataLineBytes,
// whatever the file's size. Throws FileError when the file cannot be opened,
// is not a regular file or cannot be read, and as ParseDataHeader does.
DataHeader ReadDataHeader(const TextSource& source, DataHeaderMemos memos = DataHeaderMemos::Kept);

// A data file read once: its header as ReadDataHeader reads it, then its data rows, one at
// a time, from the same open file.
class DataReader {
public:
    // Throws as ReadDataHeader does.
    explicit DataReader(const TextSource& source);

    DataHeader& Header() { return header_; }

    // Splits the next data row into `fields` (see SplitFields): its first fields.size()
    // fields, the entries past its last field empty. Returns false at the end of the
    // file. Throws FileError for a row longer than kMaxDataLineBytes or a read that fails.
    bool NextRow(std::vector<std::string>& fields);

    // The bytes taken from the file so far, and its size when it was opened.
    std::uintmax_t BytesTaken() const { return reader_.BytesTaken(); }
    std::uintmax_t Size() const { return reader_.Size(); }
    // Whether the file is read as a stream, whose size is not known.
    bool Stream() const { return reader_.Stream(); }

private:
    TextReader reader_;
    DataHeader header_;
    std::string line_;
};

// The header of a data file held in memory. Throws FileError when the bytes end before
// line 4, have a line longer than kMaxDataLineBytes in lines 1 to 4, or more than
// kMaxChannels fields in line 2 (TooManyChannels, with the number of fields found). A memo
// or unit that line 3 or 4 lacks is empty; fields of lines 3 and 4 past the channel count
// are ignored.
DataHeader ParseDataHeader(std::string_view bytes);

}  // namespace quillon
