// The pieces of quillon-cli that are cheaper to test alone: selections and their glob, the
// argument parser, the terminal columns.
#include <gtest/gtest.h>

#include "Arguments.h"
#include "Selection.h"
#include "Text.h"

namespace quillon::cli {
namespace {

TEST(Glob, MatchesLikeAShellPatternOnCharacters) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "計測点", true},
        {"?", "計", true},  // one character, not one byte
        {"??", "計", false},
        {"計?点", "計測点", true},
        {"計*", "計測点", true},
        {"*点", "計測点", true},
        {"*測*", "計測点", true},
        {"*a*b", "xaybzb", true},  // a "*" gives back what it took
        {"*a*b", "xaybz", false},
        {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
        {"SG[0-9]", "SG7", true},
        {"SG[0-9]", "SGx", false},
        {"SG[!0-9]", "SGx", true},
        {"SG[^0-9]", "SG7", false},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[a-]", "-", true},  // a "-" last is itself
        {"[荷変]*", "変位1", true},
        {"[ぁ-ん]", "か", true},
        {"[ぁ-ん]", "カ", false},
        {"[abc", "[abc", true},  // no closing "]": the "[" is itself
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\?", "a?", true},
        {"\U0001F600?", "\U0001F600x", true},  // a character outside the BMP is one
        {"?", "\uFFFD", true},
        {"sg1", "SG1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobMatches(CodePoints(c.pattern), CodePoints(c.text)), c.matches) << c.pattern << " " << c.text;
}

TEST(SelectionParse, NumbersNamesAndUnits) {
    const Selection numbers = ParseSelection("1,3,7-12");
    EXPECT_EQ(numbers.kind, Selection::Kind::Numbers);
    EXPECT_EQ(numbers.ranges, (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {7, 12}}));
    EXPECT_EQ(numbers.HighestNumber(), 12);
    std::string selected;
    for (int n = 1; n <= 13; ++n) selected += numbers.Selects(n, "", "") ? '1' : '0';
    EXPECT_EQ(selected, "1010001111110");

    // The name is decoded from Shift-JIS (計測点 = 8C 76 91 AA 93 5F) before it is matched.
    const Selection name = ParseSelection("name:計*");
    EXPECT_TRUE(name.Selects(1, "\x8C\x76\x91\xAA\x93\x5F", ""));
    EXPECT_FALSE(name.Selects(1, "abc", ""));
    EXPECT_TRUE(ParseSelection("name:?").Selects(1, "\xFD", ""));   // a byte that does not decode is one character
    EXPECT_TRUE(ParseSelection("name:a,b").Selects(1, "a,b", ""));  // commas belong to the pattern

    for (const char* strain : {"unit:μ", "unit:µ", "unit:u"}) {
        const Selection unit = ParseSelection(strain);
        EXPECT_TRUE(unit.Selects(1, "", "\x83\xCA")) << strain;
        EXPECT_FALSE(unit.Selects(1, "", "u")) << strain;
        EXPECT_FALSE(unit.Selects(1, "", "\x83\xCA\x6D")) << strain;
    }
    EXPECT_TRUE(ParseSelection("unit:℃").Selects(1, "", "\x81\x8E"));
    EXPECT_TRUE(ParseSelection("unit:").Selects(1, "", ""));

    for (const char* bad : {"", "0", "1,", ",1", "1,,2", "3-1", "1-", "-3", "a", "1-2-3", "1234567", "Name:x",
                            "unit:\xF0\x9F\x98\x80", "name:\xFF"})
        EXPECT_THROW(ParseSelection(bad), UsageError) << bad;
}

TEST(ArgumentParser, TakesOptionsFromItsTable) {
    const std::vector<KnownOption> known = {{"output", 'o', true}, {"force", 'f', false}, {"keep", 0, true, true}};
    const ParsedArguments p =
        ParseArguments({"a", "-o", "out", "--keep", "1", "--keep=name:x=y", "-f", "--", "--force", "-"}, known);
    EXPECT_EQ(p.positional, (std::vector<std::string>{"a", "--force", "-"}));
    EXPECT_EQ(p.options, (std::vector<std::pair<std::string, std::string>>{
                             {"output", "out"}, {"keep", "1"}, {"keep", "name:x=y"}, {"force", ""}}));
    EXPECT_EQ(*p.Value("output"), "out");
    EXPECT_EQ(p.Value("missing"), nullptr);

    const std::vector<std::vector<std::string>> bad = {{"--unknown"}, {"-x"},        {"-o"},
                                                       {"--output"},  {"--force=1"}, {"-o", "a", "--output", "b"},
                                                       {"-f", "-f"},  {"-of"}};
    for (const auto& arguments : bad) EXPECT_THROW(ParseArguments(arguments, known), UsageError);
}

TEST(TerminalText, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(TerminalColumns("abc"), 3);
    EXPECT_EQ(TerminalColumns("計測点"), 6);
    EXPECT_EQ(TerminalColumns("ｶﾅ"), 2);    // half-width katakana
    EXPECT_EQ(TerminalColumns("ＡＢ"), 4);  // full-width letters
    EXPECT_EQ(TerminalColumns("μ○"), 2);
    EXPECT_EQ(TerminalColumns("e\u0301"), 1);  // a combining accent
    EXPECT_EQ(TerminalColumns("\xFF"), 1);     // not UTF-8: one U+FFFD
    EXPECT_EQ(JsonString("a\"\\\x01\n計"), "\"a\\\"\\\\\\u0001\\n計\"");
    EXPECT_EQ(Hex("\x83\xCA"
                  "a"),
              "83CA61");
}

}  // namespace
}  // namespace quillon::cli
