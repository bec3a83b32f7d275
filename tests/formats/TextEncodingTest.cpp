#include "TextEncoding.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace quillon {
namespace {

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

TEST(FileLooksPlainlyUtf8, ReadsOnlyTheLinesAskedFor) {
    testing::TempDir dir;
    const auto file = dir / "late.csv";
    testing::WriteBytes(file, "t\r\nP1\r\nm\r\nu\r\n\xE5\xA4\x89\xE4\xBD\x8D,\r\n");
    EXPECT_FALSE(FileLooksPlainlyUtf8(file, 4));
    EXPECT_TRUE(FileLooksPlainlyUtf8(file, 5));
    testing::WriteBytes(dir / "bom.csv", "\xEF\xBB\xBFt\r\nP1\r\nm\r\nu\r\n");
    EXPECT_TRUE(FileLooksPlainlyUtf8(dir / "bom.csv", 4));
    // A file that cannot be read gets no warning.
    EXPECT_FALSE(FileLooksPlainlyUtf8(dir / "missing.csv", 4));
    EXPECT_FALSE(FileLooksPlainlyUtf8(dir.path(), 4));
}

}  // namespace
}  // namespace quillon
