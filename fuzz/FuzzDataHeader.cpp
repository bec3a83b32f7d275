// The data-file header reader on any bytes: the input is read with ParseDataHeader, and the
// header it gives is built into a channel table that already holds a table, swapped in,
// and swapped out again. The result, or the refusal and its kind, must be what the plain
// model of the first four lines gives, and swapping out must give back the table exactly.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "DataFile.h"
#include "FileBytes.h"
#include "FileError.h"
#include "FuzzSupport.h"

using namespace quillon;
using namespace quillon::fuzz;

namespace {

struct Expected {
    std::optional<FileError::Kind> error;
    DataHeader header;
};

Expected Model(std::string_view bytes) {
    Expected out;
    const std::vector<ModelLine> lines = ModelLines(bytes, kMaxDataLineBytes);
    // Lines 1 to 4 are read in turn, line 1 held to the same cap as the others.
    for (std::size_t k = 0; k <= 3; ++k) {
        if (k >= lines.size()) return {FileError::Kind::NotEnoughLines, {}};
        if (lines[k].tooLong) return {FileError::Kind::LineTooLong, {}};
    }
    const std::vector<std::string> names = ModelFields(lines[1].text);
    if (names.size() > static_cast<std::size_t>(kMaxChannels)) return {FileError::Kind::TooManyChannels, {}};
    const std::vector<std::string> memos = ModelFields(lines[2].text);
    const std::vector<std::string> units = ModelFields(lines[3].text);
    out.header.channelCount = static_cast<int>(names.size());
    out.header.names = names;
    for (std::size_t k = 0; k < names.size(); ++k) {
        out.header.memos.push_back(k < memos.size() ? memos[k] : "");
        out.header.units.push_back(k < units.size() ? units[k] : "");
    }
    return out;
}

// The table the user has before picking the fuzzed file: three channels from a data file.
const ChannelTable& Earlier() {
    static const ChannelTable table =
        TableFrom("title\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm," + testing::kMu + ",kN\r\n1,2,3\r\n");
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = AsText(data, size);
    const Expected expected = Model(bytes);

    DataHeader header;
    try {
        header = ParseDataHeader(bytes);
        FUZZ_REQUIRE(!expected.error);
        FUZZ_REQUIRE(header.channelCount == expected.header.channelCount);
        FUZZ_REQUIRE(header.names == expected.header.names);
        FUZZ_REQUIRE(header.memos == expected.header.memos);
        FUZZ_REQUIRE(header.units == expected.header.units);
    } catch (const FileError& e) {
        FUZZ_REQUIRE(expected.error && e.kind() == *expected.error);
        FUZZ_REQUIRE(e.path().empty());
        return 0;
    }

    // One table for every run: each run ends by swapping its change out again and checking
    // that the table is the earlier one exactly.
    static ChannelTable table = Earlier();
    const bool strain = size / 2 % 2 == 1;
    ChannelTable::Change change = table.NewTable(std::move(header), strain);
    table.Swap(change);

    const DataHeader& h = expected.header;
    FUZZ_REQUIRE(table.ChannelCount() == h.channelCount);
    FUZZ_REQUIRE(table.RowCount() == h.channelCount + 1);
    int converted = 0;
    for (int k = 1; k <= h.channelCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const bool convert = strain && h.units[i] == kStrainUnit;
        converted += convert;
        FUZZ_REQUIRE(table.Cell(ChannelTable::kNumber, k) == FormatChannelNumber(k));
        FUZZ_REQUIRE(table.Cell(ChannelTable::kName, k) == h.names[i]);
        FUZZ_REQUIRE(table.Cell(ChannelTable::kMemo, k) == h.memos[i]);
        FUZZ_REQUIRE(table.Cell(ChannelTable::kUnit, k) == h.units[i]);
        FUZZ_REQUIRE(table.Cell(ChannelTable::kSign, k) == (convert ? kConvertMark : kKeepMark));
    }
    FUZZ_REQUIRE(table.ConvertedCount() == converted);

    // What the window does when the grid cannot take the new table.
    table.Swap(change);
    FUZZ_REQUIRE(SameTable(table, Earlier(), std::max(h.channelCount, Earlier().RowCount()) + 2));
    return 0;
}
