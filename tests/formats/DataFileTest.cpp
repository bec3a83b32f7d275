#include "DataFile.h"

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileError.h"
#include "TextReader.h"
#include "TempDir.h"

namespace quillon {
namespace {

using testing::JoinFields;
using testing::kMu;
using testing::Numbered;
using testing::TempDir;
using testing::WriteBytes;
using List = std::vector<std::string>;

// Writes the same data.csv on each call, so a test can run many cases in one folder as long as it
// is done with the previous file.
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
    // Only names count towards the limit: the 125 memos are not refused but cut to 120.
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
        EXPECT_EQ(e.number(), 121u) << "the channels found";
    }
}

// Measurement systems write long names and memos: 120 channels of 40-byte double-byte
// names and memos, a long line 1 among them, are read whole.
TEST(ReadDataHeader, TakesLongHeadersOfRealFiles) {
    TempDir dir;
    std::string name;  // ひずみゲージ_東側_上段_No. and three digits: 40 bytes
    const std::string stem = "\x82\xD0\x82\xB8\x82\xDD\x83\x51\x81\x5B\x83\x57_\x93\x8C\x91\xA4_\x8F\xE3\x92\x69_No.";
    auto field = [&](int k) {
        // Adding 1000 and dropping the first digit pads with zeros: 7 becomes 1007, then "007".
        // The stem takes 26 bytes and the digits 3, so 11 x fill the field up to 40.
        const std::string digits = std::to_string(1000 + k).substr(1);
        return stem + digits + std::string(40 - stem.size() - digits.size(), 'x');
    };
    const std::string line1(5000, 'h');
    const std::string names = JoinFields(120, field), memos = JoinFields(120, field);
    // 120 names of 40 bytes with 119 commas between them make a line of 4,919 bytes.
    const DataHeader h = Read(dir, line1 + "\r\n" + names + "\r\n" + memos + "\r\n" + Numbered("u", 120) + "\r\n1\r\n");
    ASSERT_EQ(h.channelCount, 120);
    EXPECT_EQ(h.names[119], field(120));
    EXPECT_EQ(h.memos[0], field(1));
    EXPECT_EQ(h.names[0].size(), 40u);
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

// Every line, line 1 included, is held to the data file's cap of 64 KiB with its CR: a
// file whose line 1 never ends is refused after reading a capped line, not scanned to its
// end. A configuration file keeps its smaller cap.
TEST(ReadDataHeader, HoldsEveryLineToTheDataLineCap) {
    TempDir dir;
    EXPECT_EQ(kMaxDataLineBytes, 65536u);
    // One byte is left for the CR, so 65,535 x are the longest text taken, also where the line
    // ends in LF alone. One x more is refused with either ending, and at the end of the file
    // without any.
    const std::string longest(kMaxDataLineBytes - 1, 'x');
    const struct {
        std::string bytes;
        bool read;
    } cases[] = {
        {longest + "\r\nP1\r\nm1\r\nmm\r\n", true},     {longest + "\nP1\nm1\nmm\n", true},
        {"t\r\nP1\r\n" + longest + "\r\nmm\r\n", true}, {longest + "x\r\nP1\r\nm1\r\nmm\r\n", false},
        {longest + "x\nP1\nm1\nmm\n", false},           {"t\nP1\n" + longest + "x\nmm\n", false},
        {"t\nP1\nm\n" + longest + "x", false},
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(Read(dir, c.bytes).names, List{"P1"});
            EXPECT_TRUE(c.read) << c.bytes.size();
        } catch (const FileError& e) {
            EXPECT_FALSE(c.read) << c.bytes.size();
            EXPECT_EQ(e.kind(), FileError::Kind::LineTooLong);
            // The number is the cap, not the length found; for too many channels it is the count
            // found.
            EXPECT_EQ(e.number(), kMaxDataLineBytes);
        }
    }
}

}  // namespace
}  // namespace quillon
