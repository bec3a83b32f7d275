// The round trip the user makes: a new table from a data file's header, some rows toggled
// and some sign cells holding other text, saved with a memo, and the saved file loaded
// again. Names, units and the memo hold no comma, CR, LF, NUL or 1A byte (those do not
// survive the format), anything else does. The saved bytes must be exactly the format's,
// and the load must give back the same names, units and memo, and the same marks, where
// any sign text other than the keep mark reads back as the convert mark. The save writes a
// real file (on a tmpfs under scripts/fuzz); the readers take their bytes in memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "FileBytes.h"
#include "FuzzSupport.h"
#include "TempDir.h"

using namespace quillon;
using namespace quillon::fuzz;

namespace {

std::string Plain(std::string text) {
    std::string out;
    for (char c : text)
        if (c != ',' && c != '\r' && c != '\n' && c != '\0' && c != '\x1A') out += c;
    return out;
}

struct Row {
    std::string name, unit, memo, mark;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int n = input.ConsumeIntegralInRange(0, kMaxChannels);
    const bool strain = input.ConsumeBool();
    const std::string memo = Plain(input.ConsumeRandomLengthString(200));

    std::vector<Row> rows(static_cast<std::size_t>(n));
    for (Row& row : rows) {
        // Often the strain unit, so that the strain rule has rows to mark.
        row.unit = input.ConsumeBool() ? std::string(kStrainUnit) : Plain(input.ConsumeRandomLengthString(12));
        row.name = Plain(input.ConsumeRandomLengthString(24));
        row.memo = Plain(input.ConsumeRandomLengthString(12));
    }
    auto column = [&rows](std::string Row::*field) {
        return testing::JoinFields(static_cast<int>(rows.size()), [&](int k) { return rows[k - 1].*field; });
    };
    // A line 2 that starts with NUL is a table of no channels.
    const std::string header = "title\r\n" + (n == 0 ? std::string(1, '\0') : column(&Row::name)) + "\r\n" +
                               column(&Row::memo) + "\r\n" + column(&Row::unit) + "\r\n1,2,3\r\n";

    ChannelTable table = TableFrom(header, strain);
    FUZZ_REQUIRE(table.ChannelCount() == n);

    int converted = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const int r = static_cast<int>(i) + 1;
        row.mark = strain && row.unit == kStrainUnit ? kConvertMark : kKeepMark;
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 1:
            table.Toggle(r);
            row.mark = row.mark == kKeepMark ? kConvertMark : kKeepMark;
            break;
        case 2:
            row.mark = input.ConsumeRandomLengthString(4);  // any other sign text
            table.SetCell(ChannelTable::kSign, r, row.mark);
            break;
        default:
            break;
        }
        FUZZ_REQUIRE(table.Cell(ChannelTable::kSign, r) == row.mark);
        converted += row.mark == kConvertMark;
    }
    FUZZ_REQUIRE(table.ConvertedCount() == converted);

    const std::filesystem::path saved = Scratch() / "saved.txt";
    table.Save(saved, memo);

    std::string expectedBytes = std::string(kConfigTitle) + "\r\n" + memo + "\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        expectedBytes += (rows[i].mark == kKeepMark ? "T," : "C,") + std::to_string(i + 1) + "," + rows[i].name +
                         "," + rows[i].unit + "\r\n";
    const std::string savedBytes = testing::ReadBytes(saved);
    FUZZ_REQUIRE(savedBytes == expectedBytes);

    // Loaded into a fresh table, and into the same table, whose memo column stays.
    ChannelTable fresh;
    fresh.WriteHeaderRow();
    for (ChannelTable* loaded : {&fresh, &table}) {
        ConfigReader reader{std::string_view(savedBytes)};
        ChannelTable::Change change = loaded->Load(reader);
        FUZZ_REQUIRE(change.memo == memo);
        loaded->Swap(change);
        FUZZ_REQUIRE(loaded->ChannelCount() == n);
        int convertedBack = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            const bool keep = rows[i].mark == kKeepMark;
            convertedBack += !keep;
            FUZZ_REQUIRE(loaded->Cell(ChannelTable::kName, r) == rows[i].name);
            FUZZ_REQUIRE(loaded->Cell(ChannelTable::kUnit, r) == rows[i].unit);
            FUZZ_REQUIRE(loaded->Cell(ChannelTable::kSign, r) == (keep ? kKeepMark : kConvertMark));
            FUZZ_REQUIRE(loaded->Cell(ChannelTable::kMemo, r) == (loaded == &table ? rows[i].memo : ""));
        }
        FUZZ_REQUIRE(loaded->ConvertedCount() == convertedBack);
    }
    return 0;
}
