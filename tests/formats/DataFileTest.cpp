#include "DataFile.h"

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileError.h"
#include "TextReader.h"
#include "TempDir.h"

namespace quillon {
namespace {

using testing::kMu;
using testing::Numbered;
using testing::TempDir;
using testing::WriteBytes;
using List = std::vector<std::string>;

DataHeader Read(const TempDir& dir, const std::string& bytes) {
    WriteBytes(dir / "data.csv", bytes);
    return ReadDataHeader(dir / "data.csv");
}

TEST(ReadDataHeader, GivesNamesMemosAndUnitsOfEveryChannel) {
    TempDir dir;
    // The unit of channel 2 is μ (83 CA); the values after line 4 are never read.
    const DataHeader h = Read(dir, "title\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm," + kMu + ",kN\r\n1,2,3\r\n4,5");
    EXPECT_EQ(h.channelCount, 3);
    EXPECT_EQ(h.names, (List{"P1", "P2", "P3"}));
    EXPECT_EQ(h.memos, (List{"m1", "m2", "m3"}));
    EXPECT_EQ(h.units, (List{"mm", kMu, "kN"}));
}

TEST(ReadDataHeader, HandlesTheLineShapesOfRealFiles) {
    TempDir dir;
    struct Case {
        std::string bytes;
        List names, memos, units;
    } cases[] = {
        {"t\n\nm\nu\n", {""}, {"m"}, {"u"}},
        {"t\nP1,P2,\nm1,m2,m3\nu1,u2,u3\n", {"P1", "P2", ""}, {"m1", "m2", "m3"}, {"u1", "u2", "u3"}},
        {std::string("t\n\0P\nm\nu\n", 10), {}, {}, {}},
        {"t\nP\r1,Q\nm\nu", {"P1", "Q"}, {"m", ""}, {"u", ""}},  // no leftovers of line 2
        {"t\nA,B\nm1,m2,m3,m4\nu1,u2,u3\n", {"A", "B"}, {"m1", "m2"}, {"u1", "u2"}},
        {"t\nA,B\nm1,m2\nu1\x1A,u2\n", {"A", "B"}, {"m1", "m2"}, {"u1", ""}},
    };
    for (const Case& c : cases) {
        const DataHeader h = Read(dir, c.bytes);
        EXPECT_EQ(h.channelCount, static_cast<int>(c.names.size())) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(h.names, c.names);
        EXPECT_EQ(h.memos, c.memos);
        EXPECT_EQ(h.units, c.units);
    }
}

TEST(ReadDataHeader, TakesUpTo120ChannelsAndRefusesMore) {
    TempDir dir;
    const DataHeader h = Read(dir, "t\n" + Numbered("P", 120) + "\n" + Numbered("m", 125) + "\n" +
                                       Numbered("u", 120) + "\n");
    EXPECT_EQ(h.channelCount, 120);
    EXPECT_EQ(h.names.back(), "P120");
    EXPECT_EQ(h.memos.size(), 120u);
    EXPECT_EQ(h.units.back(), "u120");

    try {
        Read(dir, "t\n" + Numbered("P", 121) + "\nm\nu\n");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::TooManyChannels);
    }
}

TEST(ReadDataHeader, RefusesFilesThatEndBeforeLineFour) {
    TempDir dir;
    for (const std::string& bytes : {std::string(), std::string("t\nP\n"), std::string("t\nP\nm\n"),
                                     std::string("t\nP\x1A\nm\nu\n"), std::string("\r\n\r\n\r\n")}) {
        try {
            Read(dir, bytes);
            ADD_FAILURE() << ::testing::PrintToString(bytes);
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::NotEnoughLines);
        }
    }
}

// Line 1 is held to the same cap as every other line: a file whose line 1 never ends is
// refused after reading a capped line, not scanned to its end.
TEST(ReadDataHeader, HoldsLine1ToTheLineCap) {
    TempDir dir;
    const std::string rest = "\r\nP1\r\nm1\r\nmm\r\n";
    EXPECT_EQ(Read(dir, std::string(kMaxLineBytes - 1, 'x') + rest).names, List{"P1"});
    try {
        Read(dir, std::string(kMaxLineBytes, 'x') + rest);
        ADD_FAILURE() << "a line 1 over the cap was taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::LineTooLong);
    }
}

}  // namespace
}  // namespace quillon
