// The configuration reader on any bytes: the input is read with ParseConfigFile, and what it
// gives is loaded into a channel table that already holds a table, swapped in, and swapped
// out again. The memo and entries, or the refusal and its kind, must be what the plain
// model gives; a load keeps the memo column, and swapping out gives back the table exactly.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "FileBytes.h"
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
    const std::vector<ModelLine> lines = ModelLines(bytes, kMaxConfigLineBytes);
    for (std::size_t k = 0; k <= 1; ++k) {
        if (k >= lines.size()) return {FileError::Kind::NotEnoughLines, {}};
        if (lines[k].tooLong) return {FileError::Kind::LineTooLong, {}};
    }
    const std::vector<std::string> memo = ModelFields(lines[1].text);
    out.file.memo = memo.empty() ? "" : memo[0];
    for (std::size_t k = 2; k < lines.size(); ++k) {
        if (lines[k].tooLong) return {FileError::Kind::LineTooLong, {}};
        if (k - 2 == static_cast<std::size_t>(kMaxConfigChannels)) return {FileError::Kind::TooManyChannels, {}};
        const std::vector<std::string> f = ModelFields(lines[k].text);
        out.file.entries.push_back({!f.empty() && !f[0].empty() && f[0][0] == 'T',
                                    f.size() > 2 ? f[2] : "", f.size() > 3 ? f[3] : ""});
    }
    return out;
}

// The table the user has before picking the fuzzed file: four channels from a data file.
const ChannelTable& Earlier() {
    static const ChannelTable table =
        TableFrom("title\r\nP1,P2,P3,P4\r\nm1,m2,m3,m4\r\nmm," + testing::kMu + ",kN,V\r\n");
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = AsText(data, size);
    const Expected expected = Model(bytes);

    ConfigFile file;
    try {
        file = ParseConfigFile(bytes);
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
        FUZZ_REQUIRE(e.path().empty());
        return 0;
    }

    // One table for every run: each run ends by swapping its change out again and checking
    // that the table is the earlier one exactly.
    static ChannelTable table = Earlier();
    // Every row a load can write, and rows of the earlier table past them.
    const int rows = std::max(static_cast<int>(expected.file.entries.size()), Earlier().RowCount()) + 2;
    ConfigReader reader(bytes);  // the same bytes read again, straight into a change
    ChannelTable::Change change = table.Load(reader);
    FUZZ_REQUIRE(change.memo == expected.file.memo);
    table.Swap(change);

    const std::vector<ConfigEntry>& entries = expected.file.entries;
    const int n = static_cast<int>(entries.size());
    FUZZ_REQUIRE(table.ChannelCount() == n);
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
    FUZZ_REQUIRE(table.ConvertedCount() == converted);
    // The memo column is never written by a load.
    for (int r = 0; r < rows; ++r)
        FUZZ_REQUIRE(table.Cell(ChannelTable::kMemo, r) == Earlier().Cell(ChannelTable::kMemo, r));

    // What the window does when the grid cannot take the load.
    table.Swap(change);
    FUZZ_REQUIRE(SameTable(table, Earlier(), rows));
    return 0;
}
