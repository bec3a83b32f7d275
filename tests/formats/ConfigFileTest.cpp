#include "ConfigFile.h"

#include <gtest/gtest.h>

#include "ChannelMarks.h"
#include "FileBytes.h"
#include "FileError.h"
#include "TempDir.h"
#include "TextReader.h"

namespace quillon {
namespace {

using namespace quillon::testing;

const std::string kKeep(kKeepMark), kConvert(kConvertMark);

TEST(WriteConfigFile, WritesTitleMemoAndOneCrLfLinePerRow) {
    TempDir dir;
    WriteConfigFile(dir / "c.txt", kMemo,
                    {{kKeep, "P1", "mm"}, {kConvert, "SG1", kMu}, {"", "x", "y"}, {kKeep + " ", "z", ""}});
    EXPECT_EQ(ReadBytes(dir / "c.txt"), kTitle + "\r\n" + kMemo + "\r\nT,1,P1,mm\r\nC,2,SG1," + kMu +
                                            "\r\nC,3,x,y\r\nC,4,z,\r\n");

    WriteConfigFile(dir / "empty.txt", "", {});
    EXPECT_EQ(ReadBytes(dir / "empty.txt"), kTitle + "\r\n\r\n");
}

TEST(WriteConfigFile, RefusesTextsThatWouldBreakLinesAndWritesNothing) {
    using Field = LineBreakingText::Field;
    struct Case {
        std::string memo, name, unit;
        Field field;
        int row;  // 0: the memo
        unsigned char byte;
    } cases[] = {
        {"a\nb", "P", "mm", Field::Name, 0, '\n'},
        {"a\rb", "P", "mm", Field::Name, 0, '\r'},
        {std::string("a\0b", 3), "P", "mm", Field::Name, 0, '\0'},
        {"a\x1A", "P", "mm", Field::Name, 0, 0x1A},
        {"m", "P\n2", "mm", Field::Name, 2, '\n'},
        {"m", std::string("P\0", 2), "mm", Field::Name, 2, '\0'},
        {"m", "P", "m\rm", Field::Unit, 2, '\r'},
        {"m", "P", "\x1A", Field::Unit, 2, 0x1A},
        // Found at any place, past whole words of eight bytes, the first of two, after
        // control bytes that break no line and after double-byte characters.
        {"m", std::string(17, 'x') + "\n\r", "mm", Field::Name, 2, '\n'},
        {"m", "abcdefghij\x1Bk\r", "mm", Field::Name, 2, '\r'},
        {"m", "P", "\x8C\x76\x8C\x76\x8C\x76\x8C\x76\t\x1F\x1A", Field::Unit, 2, 0x1A},
        {std::string(15, 'x') + '\0', "P", "mm", Field::Name, 0, '\0'},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir / "c.txt", "old");
        try {
            WriteConfigFile(dir / "c.txt", c.memo,
                            {{kKeep, "ok\t\x1B\x1F\x7F\x81\x40 long enough", "ok\x01"}, {kConvert, c.name, c.unit}});
            ADD_FAILURE() << "written: " << c.memo << "/" << c.name << "/" << c.unit;
        } catch (const LineBreakingText& e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_EQ(e.row, c.row);
            EXPECT_EQ(e.byte, c.byte);
        } catch (const MemoError& e) {
            EXPECT_EQ(c.row, 0);
            EXPECT_EQ(e.reason, MemoError::Reason::ControlCharacter);
            EXPECT_EQ(e.character, std::u16string(1, c.byte));
        }
        EXPECT_EQ(ReadBytes(dir / "c.txt"), "old");
    }
}

// A name and a unit of a data file may each fill a line; the longest line written must
// still read back, and one byte more is refused with nothing written.
TEST(WriteConfigFile, WritesOnlyLinesTheReaderTakesBack) {
    const std::size_t room = kMaxConfigLineBytes - 1 - std::string("T,1,,").size();  // CR counts
    struct Case {
        std::string memo, name, unit;
        int refusedRow;  // -1: written
    } cases[] = {
        {"m", std::string(room - 1, 'n'), "u", -1},
        {"m", std::string(room, 'n'), "u", 1},
        {"m", std::string(kMaxConfigLineBytes - 8, 'n'), std::string(kMaxConfigLineBytes - 8, 'u'), 1},
        {std::string(kMaxConfigLineBytes - 1, 'm'), "P", "mm", -1},
        {std::string(kMaxConfigLineBytes, 'm'), "P", "mm", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir / "c.txt", "old");
        try {
            WriteConfigFile(dir / "c.txt", c.memo, {{kKeep, c.name, c.unit}});
            EXPECT_EQ(c.refusedRow, -1) << c.memo.size() << "/" << c.name.size();
            const ConfigFile file = ReadConfigFile(dir / "c.txt");
            EXPECT_EQ(file.memo, c.memo);
            ASSERT_EQ(file.entries.size(), 1u);
            EXPECT_EQ(file.entries[0].name, c.name);
            EXPECT_EQ(file.entries[0].unit, c.unit);
        } catch (const LineTooLongToSave& e) {
            EXPECT_EQ(e.row, c.refusedRow);
            EXPECT_EQ(ReadBytes(dir / "c.txt"), "old");
        } catch (const MemoError& e) {
            EXPECT_EQ(c.refusedRow, 0);
            EXPECT_EQ(e.reason, MemoError::Reason::TooLong);
            EXPECT_EQ(e.bytes, c.memo.size());
            EXPECT_EQ(ReadBytes(dir / "c.txt"), "old");
        }
    }
}

// A comma ends the memo in the file: a memo with one is refused, as it would read back cut.
TEST(WriteConfigFile, RefusesAMemoWithACommaAndWritesNothing) {
    TempDir dir;
    WriteBytes(dir / "c.txt", "old");
    for (const std::string& memo : {std::string("\x8E\x78\x93\x5F"
                                               "A,B \x95\xE2\x90\xB3"),
                                   std::string(","), std::string("m,")}) {
        try {
            WriteConfigFile(dir / "c.txt", memo, {{kKeep, "P", "mm"}});
            ADD_FAILURE() << memo;
        } catch (const MemoError& e) {
            EXPECT_EQ(e.reason, MemoError::Reason::Comma);
            EXPECT_EQ(e.character, u",");
        }
        EXPECT_EQ(ReadBytes(dir / "c.txt"), "old");
    }
}

// Every file the reader takes saves back as it is: a line the reader takes, counted with
// the CR a save writes, is never too long to write. A line of LF ends only, one byte
// longer, is refused when read, since it could not be written back.
TEST(ReadConfigFile, EveryLineTakenSavesBackUnchanged) {
    TempDir dir;
    const std::string longestMemo(kMaxConfigLineBytes - 1, 'm');
    const std::string longestName(kMaxConfigLineBytes - 1 - std::string("T,1,,u").size(), 'n');
    for (const std::string end : {"\n", "\r\n"}) {
        WriteBytes(dir / "in.txt", kTitle + end + longestMemo + end + "T,1," + longestName + ",u" + end);
        const ConfigFile file = ReadConfigFile(dir / "in.txt");
        std::vector<ConfigRow> rows;
        for (const ConfigEntry& entry : file.entries)
            rows.push_back({entry.keep ? kKeep : kConvert, entry.name, entry.unit});
        WriteConfigFile(dir / "out.txt", file.memo, rows);
        EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\n" + longestMemo + "\r\n" + "T,1," + longestName + ",u\r\n");

        for (const std::string& tooLong :
             {kTitle + end + longestMemo + "m" + end, kTitle + end + "m" + end + "T,1," + longestName + "n,u" + end}) {
            WriteBytes(dir / "in.txt", tooLong);
            try {
                ReadConfigFile(dir / "in.txt");
                ADD_FAILURE() << "a line one byte over the cap was taken";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), FileError::Kind::LineTooLong);
                EXPECT_EQ(e.number(), kMaxConfigLineBytes);
            }
        }
    }
}

// Line 1 is compared with the title only to tell a file that is not a configuration file.
TEST(ReadConfigFile, TellsWhetherLine1IsTheTitle) {
    TempDir dir;
    const struct {
        std::string line1;
        bool titled;
    } cases[] = {
        {kTitle + "\r\n", true},
        {kTitle + "\n", true},
        {"\xE6\xA7\x8B\xE6\x88\x90\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\n", false},  // in UTF-8
        {"title\r\n", false},
        {kTitle + " \r\n", false},
        {"\r\n", false},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "c.txt", c.line1 + "memo\r\nT,1,a,u\r\n");
        EXPECT_EQ(ReadConfigFile(dir / "c.txt").titled, c.titled) << c.line1;
    }
}

TEST(ReadConfigFile, ReadsBackWhatWasWritten) {
    TempDir dir;
    const std::string name = "\x8C\x76\x91\xAA\x93\x5F\x95\x5C";  // bytes with 5C as second byte
    WriteConfigFile(dir / "c.txt", kMemo, {{kKeep, name, kMu}, {kConvert, "", ""}});
    const ConfigFile file = ReadConfigFile(dir / "c.txt");
    EXPECT_EQ(file.memo, kMemo);
    ASSERT_EQ(file.entries.size(), 2u);
    EXPECT_TRUE(file.entries[0].keep);
    EXPECT_EQ(file.entries[0].name, name);
    EXPECT_EQ(file.entries[0].unit, kMu);
    EXPECT_FALSE(file.entries[1].keep);
    EXPECT_EQ(file.entries[1].name, "");
}

TEST(ReadConfigFile, ReadsLinesAsTheCompanionToolWritesAndReadsThem) {
    TempDir dir;
    WriteBytes(dir / "c.txt",
               "anything\r\nmemo,with,commas\r\n"
               "T,9,a,b,mm\r\n"    // a name with a comma shifts the fields
               "TRUE,2,n,u\r\n"    // only the first byte counts
               "t,3,n,u\r\n"
               " T,4,n,u\r\n"
               "\r\n"              // a blank line is a converted channel
               "C,6\r\n"           // missing fields read empty
               "T,7,a,b,c,d,e,f,g,h,i,j,k\r\n"  // fields past the tenth are dropped
               "T,8,last,u\r\n\x1A" "T,9,after,u\r\n");
    const ConfigFile file = ReadConfigFile(dir / "c.txt");
    EXPECT_EQ(file.memo, "memo");
    struct Expected {
        bool keep;
        std::string name, unit;
    } expected[] = {{true, "a", "b"},  {true, "n", "u"}, {false, "n", "u"}, {false, "n", "u"},
                    {false, "", ""}, {false, "", ""}, {true, "a", "b"},  {true, "last", "u"}};
    ASSERT_EQ(file.entries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(file.entries[i].keep, expected[i].keep) << i;
        EXPECT_EQ(file.entries[i].name, expected[i].name) << i;
        EXPECT_EQ(file.entries[i].unit, expected[i].unit) << i;
    }
}

TEST(ReadConfigFile, MemoEdgesAndFilesTooShort) {
    TempDir dir;
    WriteBytes(dir / "c.txt", "t\n");
    EXPECT_THROW(ReadConfigFile(dir / "c.txt"), FileError);
    WriteBytes(dir / "c.txt", "");
    EXPECT_THROW(ReadConfigFile(dir / "c.txt"), FileError);
    EXPECT_THROW(ReadConfigFile(dir / "missing.txt"), FileError);

    WriteBytes(dir / "c.txt", std::string("t\n\0memo\nT,1,a,b\n", 16));
    ConfigFile file = ReadConfigFile(dir / "c.txt");
    EXPECT_EQ(file.memo, "");
    EXPECT_EQ(file.entries.size(), 1u);

    WriteBytes(dir / "c.txt", "t\r\nonly memo");
    file = ReadConfigFile(dir / "c.txt");
    EXPECT_EQ(file.memo, "only memo");
    EXPECT_TRUE(file.entries.empty());
}

}  // namespace
}  // namespace quillon
