// Shared pieces of the fuzz targets: the readers take the input in memory, as the path
// versions do after the open; a scratch folder for the round trip's save; the table the
// user has before the fuzzed file; and a plain model of how a text file reads, to check
// the readers' results against, not just that they do not crash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ChannelTable.h"
#include "DataFile.h"
#include "TempDir.h"
#include "TextReader.h"

namespace quillon::fuzz {

// Stops the run with a message; libFuzzer records the input as a crash.
#define FUZZ_REQUIRE(condition)                                                              \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

// One folder of files for this process, under TMPDIR (scripts/fuzz points it at a tmpfs),
// removed when the process ends normally.
inline const testing::TempDir& Scratch() {
    static const testing::TempDir folder("quillon-fuzz");
    return folder;
}

// A table made as the window makes it from the data file `header`, strain channels
// converted where `strain` is set.
inline ChannelTable TableFrom(std::string_view header, bool strain = true) {
    ChannelTable table;
    table.WriteHeaderRow();
    ChannelTable::Change change = table.NewTable(ParseDataHeader(header), strain);
    table.Swap(change);
    return table;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One line of a file as a text-mode reader delivers it: every CR byte dropped, its "\n"
// kept. `tooLong` tells that a reader with the cap `maxLine` refuses it: its text and one
// CR are more than the cap, or so are its bytes before its "\n", CR bytes counted.
struct ModelLine {
    std::string text;
    bool tooLong = false;
};

// The lines of a file: a 1A byte ends the file, and a last line without a line end still
// counts unless nothing but CR bytes is left of it (and those are not too many).
inline std::vector<ModelLine> ModelLines(std::string_view bytes, std::size_t maxLine) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::vector<ModelLine> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        ModelLine line{std::string(bytes.substr(start, end - start)), false};
        const std::size_t raw = line.text.size();
        line.text.erase(std::remove(line.text.begin(), line.text.end(), '\r'), line.text.end());
        line.tooLong = raw > maxLine || line.text.size() + 1 > maxLine;
        if (end < bytes.size()) line.text += '\n';
        if (line.text.empty() && !line.tooLong) break;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Every comma-separated field of one line, however many: the line ends at its first NUL
// or "\n", and a line that is empty or starts with NUL has no field at all.
inline std::vector<std::string> ModelFields(std::string_view line) {
    std::vector<std::string> fields;
    if (line.empty() || line[0] == '\0') return fields;
    line = line.substr(0, std::min(line.find('\0'), line.find('\n')));
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.emplace_back(line.substr(start, comma == line.npos ? line.npos : comma - start));
        if (comma == line.npos) return fields;
        start = comma + 1;
    }
}

// Whether two tables hold the same row count and N, and the same cells in their first
// `rows` rows; compared in place, so that a run spends its time in the code under test.
inline bool SameTable(const ChannelTable& a, const ChannelTable& b, int rows) {
    if (a.RowCount() != b.RowCount() || a.ChannelCount() != b.ChannelCount()) return false;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < ChannelTable::kColumns; ++column)
            if (a.Cell(column, row) != b.Cell(column, row)) return false;
    return true;
}

}  // namespace quillon::fuzz
