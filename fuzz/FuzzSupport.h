// Shared pieces of the fuzz targets: the input written to a real file, so that the readers
// take it through the same path as a file the user picks (status check, open, buffered
// reads), and a plain model of how a text file reads, to check the readers' results
// against, not just that they do not crash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ChannelTable.h"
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
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("quillon-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline const ScratchFolder& Scratch() {
    static ScratchFolder folder;
    return folder;
}

// Writes `bytes` to the file `name` of the scratch folder and returns its path.
inline std::filesystem::path WriteFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = Scratch() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write the fuzz input to %s\n", path.string().c_str());
        std::abort();
    }
    return path;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The file bytes for an input: a quarter of the inputs (by their size) get up to 64 KiB of extra
// bytes at the front, which only lengthen line 1 (both readers pass over line 1), so that
// the lines after it cross the end of the readers' first 64 KiB read block somewhere.
inline std::string FileBytes(std::string_view input) {
    constexpr std::size_t kReadBlock = 64 * 1024;
    std::string bytes;
    if (input.size() % 4 == 1) bytes.assign(kReadBlock - input.size() % 61, 'x');
    bytes += input;
    return bytes;
}

// The lines of a file as a text-mode reader delivers them: every CR byte dropped, a 1A
// byte ends the file, each line keeps its "\n", and a last line without one still counts
// unless nothing is left of it.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
    std::string text(bytes.substr(0, bytes.find('\x1A')));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

// Whether a reader refuses `line` (as ModelLines gives it) as too long.
inline bool ModelTooLong(const std::string& line) {
    const std::size_t text = !line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
    return text > kMaxLineBytes;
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

// The row count, N and every cell of the first `rows` rows of a table, to compare a table
// before and after an operation.
using Snapshot = std::vector<std::string>;
inline Snapshot Take(const ChannelTable& table, int rows) {
    Snapshot cells{std::to_string(table.RowCount()), std::to_string(table.ChannelCount())};
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < ChannelTable::kColumns; ++column) cells.push_back(table.Cell(column, row));
    return cells;
}

}  // namespace quillon::fuzz
