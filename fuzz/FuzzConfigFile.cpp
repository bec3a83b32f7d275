// The configuration reader on any file: the input is written to a file and read with
// ReadConfigFile, and then once more loaded into a channel table that already holds a
// table. The memo and entries, or the refusal and its kind, must be what the plain model
// gives; a load keeps the memo column, and a refused file leaves the table as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "ConfigFile.h"
#include "FileError.h"
#include "FuzzSupport.h"

using namespace quillon;
using namespace quillon::fuzz;

namespace {

struct Expected {
    std::optional<FileError::Kind> error;
    ConfigFile file;
};

Expected Model(std::string_view bytes) {
    Expected out;
    const std::vector<std::string> lines = ModelLines(bytes);
    if (lines.size() >= 2 && ModelTooLong(lines[1])) return {FileError::Kind::LineTooLong, {}};
    if (lines.size() < 2) return {FileError::Kind::NotEnoughLines, {}};
    const std::vector<std::string> memo = ModelFields(lines[1]);
    out.file.memo = memo.empty() ? "" : memo[0];
    for (std::size_t k = 2; k < lines.size(); ++k) {
        if (ModelTooLong(lines[k])) return {FileError::Kind::LineTooLong, {}};
        const std::vector<std::string> f = ModelFields(lines[k]);
        out.file.entries.push_back({!f.empty() && !f[0].empty() && f[0][0] == 'T',
                                    f.size() > 2 ? f[2] : "", f.size() > 3 ? f[3] : ""});
    }
    return out;
}

const std::filesystem::path& EarlierFile() {
    static const std::filesystem::path path =
        WriteFile("earlier.csv", "title\r\nP1,P2,P3,P4\r\nm1,m2,m3,m4\r\nmm,\x83\xCA,kN,V\r\n");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = FileBytes(AsText(data, size));
    const Expected expected = Model(bytes);
    const std::filesystem::path path = WriteFile("input.txt", bytes);

    try {
        const ConfigFile file = ReadConfigFile(path);
        FUZZ_REQUIRE(!expected.error);
        FUZZ_REQUIRE(file.memo == expected.file.memo);
        FUZZ_REQUIRE(file.entries.size() == expected.file.entries.size());
        for (std::size_t i = 0; i < file.entries.size(); ++i) {
            FUZZ_REQUIRE(file.entries[i].keep == expected.file.entries[i].keep);
            FUZZ_REQUIRE(file.entries[i].name == expected.file.entries[i].name);
            FUZZ_REQUIRE(file.entries[i].unit == expected.file.entries[i].unit);
        }
    } catch (const FileError& e) {
        FUZZ_REQUIRE(expected.error && e.kind() == *expected.error);
        FUZZ_REQUIRE(e.path() == path.string());
    }

    ChannelTable table;
    table.WriteHeaderRow();
    table.NewFromDataFile(EarlierFile(), true);
    const int rows = static_cast<int>(expected.file.entries.size()) + 60;
    const Snapshot before = Take(table, rows);
    try {
        const ChannelTable::LoadResult result = table.LoadConfigFile(path);
        const std::vector<ConfigEntry>& entries = expected.file.entries;
        const int n = static_cast<int>(entries.size());
        FUZZ_REQUIRE(!expected.error);
        FUZZ_REQUIRE(result.memo == expected.file.memo);
        FUZZ_REQUIRE(result.channels == n && table.ChannelCount() == n);
        // No channel line leaves the rows of the earlier table (four channels) in view.
        FUZZ_REQUIRE(table.RowCount() == (n == 0 ? 5 : n + 1));
        int converted = 0;
        for (int r = 1; r <= n; ++r) {
            const ConfigEntry& entry = entries[static_cast<std::size_t>(r - 1)];
            converted += !entry.keep;
            FUZZ_REQUIRE(table.Cell(ChannelTable::kNumber, r) == FormatChannelNumber(r));
            FUZZ_REQUIRE(table.Cell(ChannelTable::kName, r) == entry.name);
            FUZZ_REQUIRE(table.Cell(ChannelTable::kUnit, r) == entry.unit);
            FUZZ_REQUIRE(table.Cell(ChannelTable::kSign, r) == (entry.keep ? kKeepMark : kConvertMark));
        }
        FUZZ_REQUIRE(result.converted == converted && table.ConvertedCount() == converted);
        // The memo column is never written by a load.
        const Snapshot after = Take(table, rows);
        for (std::size_t i = 2 + ChannelTable::kMemo; i < after.size(); i += ChannelTable::kColumns)
            FUZZ_REQUIRE(after[i] == before[i]);
    } catch (const FileError& e) {
        FUZZ_REQUIRE(expected.error && e.kind() == *expected.error);
        FUZZ_REQUIRE(Take(table, rows) == before);
    }
    return 0;
}
