#include "ChannelTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "ChannelMarks.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "FileBytes.h"
#include "FileError.h"
#include "TempDir.h"

namespace quillon {
namespace {

using testing::kMu;
using testing::kTitle;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using T = ChannelTable;
using namespace std::string_literals;

const std::string kKeep(kKeepMark), kConvert(kConvertMark);

ChannelTable::Change LoadOf(const ChannelTable& t, std::string_view bytes) {
    ConfigReader file(bytes);
    return t.Load(file);
}

std::vector<std::string> Column(const ChannelTable& t, int column, int from, int to) {
    std::vector<std::string> cells;
    for (int row = from; row <= to; ++row) cells.push_back(t.Cell(column, row));
    return cells;
}

TEST(ChannelTable, StartsWithTheHeaderRowAnd49EmptyRows) {
    ChannelTable t;
    t.WriteHeaderRow();
    EXPECT_EQ(t.RowCount(), 50);
    EXPECT_EQ(t.ChannelCount(), 0);
    EXPECT_EQ(Column(t, 0, 0, 0)[0], "  CH");
    EXPECT_EQ(t.Cell(T::kName, 0), "  \x8C\x76\x81\x40\x91\xAA\x81\x40\x93\x5F");  // "  計　測　点"
    EXPECT_EQ(t.Cell(T::kUnit, 0), " \x92\x50\x88\xCA");                           // " 単位"
    EXPECT_EQ(t.Cell(T::kSign, 0), " \x95\x84\x8D\x86");                           // " 符号"
    EXPECT_EQ(t.Cell(T::kMemo, 0), "  \x83\x81\x81\x40\x81\x40\x81\x40\x83\x82");  // "  メ　　　モ"
    for (int c = 0; c < T::kColumns; ++c) EXPECT_EQ(t.Cell(c, 1), "");
}

TEST(ChannelTable, ToggleFlipsMarksAndOnlyChannelRowsCount) {
    TempDir dir;
    ChannelTable t;
    EXPECT_EQ(t.Toggle(1), 0);  // an empty sign cell gets the keep mark
    EXPECT_EQ(t.Cell(T::kSign, 1), kKeep);

    ChannelTable::Change change = t.NewTable(ParseDataHeader("t\nP1,P2\nm1,m2\nmm,mm\n"), true);
    t.Swap(change);
    EXPECT_EQ(t.Toggle(2), 1);
    EXPECT_EQ(t.Cell(T::kSign, 2), kConvert);
    EXPECT_EQ(t.Toggle(2), 0);
    EXPECT_EQ(t.Cell(T::kSign, 2), kKeep);

    EXPECT_EQ(t.Toggle(1), 1);
    t.Save(dir / "out.txt", "memo");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\nmemo\r\nC,1,P1,mm\r\nT,2,P2,mm\r\n");

    // A load without channel lines leaves the rows in view: they can be toggled, but are
    // neither counted nor saved.
    const std::string noChannels = kTitle + "\r\nmemo\r\n";
    ConfigReader empty{std::string_view(noChannels)};
    ChannelTable::Change none = t.Load(empty);
    t.Swap(none);
    EXPECT_EQ(t.ChannelCount(), 0);
    EXPECT_EQ(t.RowCount(), 3);
    EXPECT_EQ(t.Toggle(2), 0);
    EXPECT_EQ(t.Toggle(2), 0);
    EXPECT_EQ(t.Cell(T::kSign, 2), kKeep);
    EXPECT_EQ(t.Toggle(1), 0);
    EXPECT_EQ(t.Cell(T::kSign, 1), kKeep);
    t.Save(dir / "out.txt", "memo");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), noChannels);
}

// The window swaps a change in, and swaps it out again when the grid cannot take it: the
// second swap must give back every cell, the row count and N exactly.
TEST(ChannelTable, ASecondSwapPutsTheTableBackExactly) {
    ChannelTable t;
    t.WriteHeaderRow();
    ChannelTable::Change first = t.NewTable(ParseDataHeader("t\nP1,P2,P3\nm1,m2,m3\nmm," + kMu + ",kN\n"), true);
    t.Swap(first);
    t.Toggle(1);
    // Texts past the rows of every change below, and in row 0: a change never moves them.
    t.SetCell(T::kName, 58, "far");
    t.SetCell(T::kSign, 57, "mark");
    auto state = [&t] {
        std::vector<std::string> cells{std::to_string(t.RowCount()), std::to_string(t.ChannelCount())};
        for (int column = 0; column < T::kColumns; ++column)
            for (const std::string& cell : Column(t, column, 0, 60)) cells.push_back(cell);
        return cells;
    };
    const std::vector<std::string> before = state();

    std::string many = kTitle + "\r\nmemo\r\n";
    for (int i = 1; i <= 55; ++i) many += "T," + std::to_string(i) + ",n,u\r\n";
    ChannelTable::Change changes[] = {
        t.NewTable(ParseDataHeader("t\nA,B,C,D,E\nx\ny\n"), false),
        t.NewTable(ParseDataHeader("t\n\0\nx\ny\n"s), false),  // no channels
        LoadOf(t, many),
        LoadOf(t, kTitle + "\r\nno channel lines\r\n"),
    };
    EXPECT_EQ(state(), before);  // building a change touches nothing
    for (ChannelTable::Change& change : changes) {
        const int channels = change.Channels();
        t.Swap(change);
        EXPECT_EQ(t.ChannelCount(), channels);
        EXPECT_NE(state(), before);
        EXPECT_EQ(t.Cell(T::kName, 58), "far");
        EXPECT_EQ(t.Cell(T::kSign, 57), "mark");
        EXPECT_EQ(t.Cell(T::kNumber, 0), "  CH");
        t.Swap(change);
        EXPECT_EQ(state(), before);
    }
    EXPECT_EQ(changes[2].memo, "memo");
}

TEST(ChannelTable, ChannelNumbersAreFormattedAsPercent4d) {
    for (int number : {0, 1, 9, 10, 99, 120, 999, 1000, 12345, -1, -123, INT_MAX, INT_MIN}) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%4d", number);
        EXPECT_EQ(FormatChannelNumber(number), expected) << number;
    }
}

}  // namespace
}  // namespace quillon
