// The data-file header reader on any file: the input is written to a file and read with
// ReadDataHeader, and then once more into a channel table that already holds a table.
// The result, or the refusal and its kind, must be what the plain model of the first four
// lines gives, and a refused file must leave the channel table exactly as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "DataFile.h"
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
    const std::vector<std::string> lines = ModelLines(bytes);
    // Line 1 is passed over whatever its length; lines 2 to 4 are read in turn.
    for (std::size_t k = 1; k <= 3; ++k) {
        if (k >= lines.size()) return {FileError::Kind::NotEnoughLines, {}};
        if (ModelTooLong(lines[k])) return {FileError::Kind::LineTooLong, {}};
    }
    const std::vector<std::string> names = ModelFields(lines[1]);
    if (names.size() > static_cast<std::size_t>(kMaxChannels)) return {FileError::Kind::TooManyChannels, {}};
    const std::vector<std::string> memos = ModelFields(lines[2]);
    const std::vector<std::string> units = ModelFields(lines[3]);
    out.header.channelCount = static_cast<int>(names.size());
    out.header.names = names;
    for (std::size_t k = 0; k < names.size(); ++k) {
        out.header.memos.push_back(k < memos.size() ? memos[k] : "");
        out.header.units.push_back(k < units.size() ? units[k] : "");
    }
    return out;
}

// A table as the user has it before picking the fuzzed file: built from a small data file.
const std::filesystem::path& EarlierFile() {
    static const std::filesystem::path path =
        WriteFile("earlier.csv", "title\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm,\x83\xCA,kN\r\n1,2,3\r\n");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = FileBytes(AsText(data, size));
    const Expected expected = Model(bytes);
    const std::filesystem::path path = WriteFile("input.csv", bytes);

    try {
        const DataHeader header = ReadDataHeader(path);
        FUZZ_REQUIRE(!expected.error);
        FUZZ_REQUIRE(header.channelCount == expected.header.channelCount);
        FUZZ_REQUIRE(header.names == expected.header.names);
        FUZZ_REQUIRE(header.memos == expected.header.memos);
        FUZZ_REQUIRE(header.units == expected.header.units);
    } catch (const FileError& e) {
        FUZZ_REQUIRE(expected.error && e.kind() == *expected.error);
        FUZZ_REQUIRE(e.path() == path.string());
    }

    ChannelTable table;
    table.WriteHeaderRow();
    table.NewFromDataFile(EarlierFile(), true);
    const Snapshot before = Take(table, 130);
    const bool strain = size / 2 % 2 == 1;
    try {
        const ChannelTable::NewResult result = table.NewFromDataFile(path, strain);
        const DataHeader& h = expected.header;
        FUZZ_REQUIRE(!expected.error);
        FUZZ_REQUIRE(result.channels == h.channelCount && table.ChannelCount() == h.channelCount);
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
        FUZZ_REQUIRE(result.converted == converted && table.ConvertedCount() == converted);
    } catch (const FileError& e) {
        FUZZ_REQUIRE(expected.error && e.kind() == *expected.error);
        FUZZ_REQUIRE(Take(table, 130) == before);
    }
    return 0;
}
