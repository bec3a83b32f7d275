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
using testing::Numbered;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using T = ChannelTable;
using namespace std::string_literals;

const std::string kKeep(kKeepMark), kConvert(kConvertMark);

std::string Channels(int n, const std::string& prefix) { return Numbered(prefix, n) + "\r\n"; }

std::string ConfigLines(int n) {
    std::string text = kTitle + "\r\nmemo\r\n";
    for (int i = 1; i <= n; ++i) text += "C,1,c" + std::to_string(i) + ",u\r\n";
    return text;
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
    EXPECT_EQ(t.Cell(T::kUnit, 0), " \x92\x50\x88\xCA");                          // " 単位"
    EXPECT_EQ(t.Cell(T::kSign, 0), " \x95\x84\x8D\x86");                          // " 符号"
    EXPECT_EQ(t.Cell(T::kMemo, 0), "  \x83\x81\x81\x40\x81\x40\x81\x40\x83\x82");  // "  メ　　　モ"
    for (int c = 0; c < T::kColumns; ++c) EXPECT_EQ(t.Cell(c, 1), "");
}

TEST(ChannelTable, NewTableNumbersRowsAndMarksStrainChannelsWhenAsked) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "title\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm," + kMu + ",kN\r\n");
    ChannelTable t;
    T::NewResult r = t.NewFromDataFile(dir / "d.csv", true);
    EXPECT_EQ(r.channels, 3);
    EXPECT_EQ(r.converted, 1);
    EXPECT_EQ(t.RowCount(), 4);
    EXPECT_EQ(Column(t, T::kNumber, 1, 3), (std::vector<std::string>{"   1", "   2", "   3"}));
    EXPECT_EQ(Column(t, T::kName, 1, 3), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(Column(t, T::kUnit, 1, 3), (std::vector<std::string>{"mm", kMu, "kN"}));
    EXPECT_EQ(Column(t, T::kSign, 1, 3), (std::vector<std::string>{kKeep, kConvert, kKeep}));
    EXPECT_EQ(Column(t, T::kMemo, 1, 3), (std::vector<std::string>{"m1", "m2", "m3"}));

    r = t.NewFromDataFile(dir / "d.csv", false);
    EXPECT_EQ(r.converted, 0);
    EXPECT_EQ(Column(t, T::kSign, 1, 3), (std::vector<std::string>{kKeep, kKeep, kKeep}));

    // Only exactly the two bytes of μ are a strain unit: με, " μ", "μ ", mμ.
    WriteBytes(dir / "d.csv", "t\nA,B,C,D\nm\n" + kMu + "\x83\xC3, " + kMu + "," + kMu + " ,m" + kMu + "\n");
    EXPECT_EQ(t.NewFromDataFile(dir / "d.csv", true).converted, 0);
    EXPECT_EQ(t.ConvertedCount(), 0);
}

TEST(ChannelTable, RefusedFilesLeaveEverythingAsItWas) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm1,m2\nmm," + kMu + "\n");
    ChannelTable t;
    t.NewFromDataFile(dir / "d.csv", true);
    WriteBytes(dir / "short.csv", "t\nA,B,C\n");
    WriteBytes(dir / "wide.csv", "t\n" + Channels(121, "P") + "m\nu\n");
    WriteBytes(dir / "short.txt", kTitle + "\r\n");
    for (const char* name : {"short.csv", "wide.csv", "missing.csv"})
        EXPECT_THROW(t.NewFromDataFile(dir / name, true), FileError) << name;
    for (const char* name : {"short.txt", "missing.txt"}) EXPECT_THROW(t.LoadConfigFile(dir / name), FileError);
    EXPECT_THROW(t.LoadConfigFile(dir.path()), FileError);
    EXPECT_EQ(t.ChannelCount(), 2);
    EXPECT_EQ(t.RowCount(), 3);
    EXPECT_EQ(Column(t, T::kName, 1, 2), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(t.ConvertedCount(), 1);
}

TEST(ChannelTable, LoadKeepsTheMemoColumnAndRowsThatDropOutOfView) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\n" + Channels(10, "P") + Channels(10, "m") + Channels(10, "u"));
    WriteBytes(dir / "four.txt", ConfigLines(4));
    WriteBytes(dir / "twelve.txt", ConfigLines(12));
    ChannelTable t;
    t.NewFromDataFile(dir / "d.csv", true);

    T::LoadResult r = t.LoadConfigFile(dir / "four.txt");
    EXPECT_EQ(r.memo, "memo");
    EXPECT_EQ(r.channels, 4);
    EXPECT_EQ(r.converted, 4);
    EXPECT_EQ(t.RowCount(), 5);
    EXPECT_EQ(Column(t, T::kMemo, 1, 4), (std::vector<std::string>{"m1", "m2", "m3", "m4"}));
    EXPECT_EQ(Column(t, T::kNumber, 1, 4), (std::vector<std::string>{"   1", "   2", "   3", "   4"}));

    // Rows 5..10 dropped out of view but come back with their earlier texts.
    t.LoadConfigFile(dir / "twelve.txt");
    EXPECT_EQ(t.RowCount(), 13);
    EXPECT_EQ(t.Cell(T::kMemo, 10), "m10");
    EXPECT_EQ(t.Cell(T::kMemo, 11), "");
    EXPECT_EQ(t.Cell(T::kName, 12), "c12");

    // A file without channel lines changes no cell and no row count, and N becomes 0.
    WriteBytes(dir / "none.txt", kTitle + "\r\nnew memo\r\n");
    r = t.LoadConfigFile(dir / "none.txt");
    EXPECT_EQ(r.memo, "new memo");
    EXPECT_EQ(r.channels, 0);
    EXPECT_EQ(t.RowCount(), 13);
    EXPECT_EQ(t.Cell(T::kName, 12), "c12");
    t.Save(dir / "out.txt", "m");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\nm\r\n");
}

TEST(ChannelTable, ToggleFlipsMarksAndOnlyChannelRowsCount) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm1,m2\nmm,mm\n");
    ChannelTable t;
    EXPECT_EQ(t.Toggle(1), 0);  // an empty sign cell gets the keep mark
    EXPECT_EQ(t.Cell(T::kSign, 1), kKeep);

    t.NewFromDataFile(dir / "d.csv", true);
    EXPECT_EQ(t.Toggle(2), 1);
    EXPECT_EQ(t.Cell(T::kSign, 2), kConvert);
    EXPECT_EQ(t.Toggle(2), 0);
    EXPECT_EQ(t.Cell(T::kSign, 2), kKeep);

    t.SetRowCount(5);  // rows past N can be toggled but are neither counted nor saved
    EXPECT_EQ(t.Toggle(4), 0);
    EXPECT_EQ(t.Toggle(4), 0);
    EXPECT_EQ(t.Cell(T::kSign, 4), kConvert);
    EXPECT_EQ(t.Toggle(1), 1);
    t.Save(dir / "out.txt", "memo");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\nmemo\r\nC,1,P1,mm\r\nT,2,P2,mm\r\n");
}

TEST(ChannelTable, ASavedTableLoadsBackTheSame) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,SG1,,\x95\x5C\nm1,m2\nmm," + kMu + ",kN\n");
    ChannelTable t;
    t.NewFromDataFile(dir / "d.csv", true);
    t.Toggle(3);
    t.Save(dir / "out.txt", "\x95\x84\x8D\x86");

    ChannelTable back;
    const T::LoadResult r = back.LoadConfigFile(dir / "out.txt");
    EXPECT_EQ(r.memo, "\x95\x84\x8D\x86");
    EXPECT_EQ(r.channels, 4);
    EXPECT_EQ(r.converted, 2);
    for (int column : {T::kNumber, T::kName, T::kUnit, T::kSign})
        EXPECT_EQ(Column(back, column, 1, 4), Column(t, column, 1, 4)) << column;
}

// The window swaps a change in, and swaps it out again when the grid cannot take it: the
// second swap must give back every cell, the row count and N exactly.
TEST(ChannelTable, ASecondSwapPutsTheTableBackExactly) {
    ChannelTable t;
    t.WriteHeaderRow();
    ChannelTable::Change first = t.NewTable(ParseDataHeader("t\nP1,P2,P3\nm1,m2,m3\nmm," + kMu + ",kN\n"), true);
    t.Swap(first);
    t.Toggle(1);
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
        t.Load(ParseConfigFile(many)),
        t.Load(ParseConfigFile(kTitle + "\r\nno channel lines\r\n")),
    };
    EXPECT_EQ(state(), before);  // building a change touches nothing
    for (ChannelTable::Change& change : changes) {
        const int channels = change.Channels();
        t.Swap(change);
        EXPECT_EQ(t.ChannelCount(), channels);
        EXPECT_NE(state(), before);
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
