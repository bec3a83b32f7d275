#include "TextEncoding.h"

#include <gtest/gtest.h>

#include "ConfigFile.h"
#include "DataFile.h"
#include "TempDir.h"

namespace quillon {
namespace {

// The look of bytes taken as one line.
bool LooksPlainlyUtf8(std::string_view bytes) {
    Utf8Look look;
    look.Add(bytes);
    return look.Plain();
}

TEST(LooksPlainlyUtf8, TellsUtf8FromShiftJis) {
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"empty", "", false},
        {"ASCII only", "P1,P2,mm\n", false},
        {"byte order mark, then ASCII", "\xEF\xBB\xBFP1,P2\n", true},
        {"byte order mark alone", "\xEF\xBB\xBF", true},
        {"UTF-8 \"変位,荷重\" (not Shift-JIS)", "\xE5\xA4\x89\xE4\xBD\x8D,\xE8\x8D\xB7\xE9\x87\x8D\n", true},
        {"UTF-8 with a four-byte character", "a\xF0\x9F\x80\x80,b\n", true},
        {"Shift-JIS \"変位,μ\" (not UTF-8)", "\x95\xCF\x88\xCA,\x83\xCA\n", false},
        {"Shift-JIS half-width kana", "\xB6\xC5\n", false},
        // Valid both ways: "μ" in UTF-8 is two half-width kana in Shift-JIS. Not plainly UTF-8.
        {"UTF-8 \"μ\" alone", "mm,\xCE\xBC\n", false},
        // A lead byte of a row code page 932 leaves empty makes it UTF-8 after all.
        {"UTF-8 with EC (no Shift-JIS row)", "\xEC\x95\x88\n", true},
        {"neither: stray bytes", "\xFF\xFE,\x80\n", false},
        {"neither: cut UTF-8", "\xE5\xA4", false},
        {"UTF-8 surrogate is not UTF-8", "\xED\xA0\x80,\x80\n", false},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF,\xFD\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksPlainlyUtf8(c.bytes), c.utf8) << c.what;
}

// The readers tell it from the lines they read, and from no others: a data file's header is
// its first four lines; a configuration file is read to its end.
// Bytes above 7F are looked for many at a time: one character anywhere in a long ASCII
// line, at the start, the end or across the edge of a block, is seen.
TEST(LooksPlainlyUtf8, SeesOneCharacterAnywhereInALongLine) {
    // あ in UTF-8 among digits: its last byte would lead a Shift-JIS character that no
    // digit can end, so the line is not Shift-JIS.
    for (std::size_t at = 0; at <= 70; ++at) {
        std::string line(70, '0');
        line.insert(at, "\xE3\x81\x82");
        EXPECT_TRUE(LooksPlainlyUtf8(line)) << at;
        EXPECT_FALSE(LooksPlainlyUtf8(std::string(line.size(), '0'))) << at;
    }
}

TEST(ReadersLookPlainlyUtf8, FromTheLinesTheyRead) {
    testing::TempDir dir;
    const auto file = dir / "late.csv";
    testing::WriteBytes(file, "t\r\nP1\r\nm\r\nu\r\n\xE5\xA4\x89\xE4\xBD\x8D,\r\n");
    EXPECT_FALSE(ReadDataHeader(file).plainlyUtf8);
    EXPECT_TRUE(ReadConfigFile(file).plainlyUtf8);
    testing::WriteBytes(dir / "bom.csv", "\xEF\xBB\xBFt\r\nP1\r\nm\r\nu\r\n");
    EXPECT_TRUE(ReadDataHeader(dir / "bom.csv").plainlyUtf8);
    EXPECT_TRUE(ReadConfigFile(dir / "bom.csv").plainlyUtf8);
    // Shift-JIS in line 1 settles it, whatever follows.
    testing::WriteBytes(dir / "sjis.txt", "\x8D\x5C\r\nmemo\r\nT,1,\xE5\xA4\x89,u\r\n");
    EXPECT_FALSE(ReadConfigFile(dir / "sjis.txt").plainlyUtf8);
}

}  // namespace
}  // namespace quillon
