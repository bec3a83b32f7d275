/*
 * Checks how a line is cut at commas, by SplitFields into strings and by CutFields into views. One
 * table of lines drives both, so the two cuts have to agree on fields and count. A separate test
 * covers a table too small for the line.
 */
#include "MyStr.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
    std::string line;
    Fields expected;
};

class SplitFieldsCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsCases, CutsAtCommasUpToTheLineEnd) {
    const SplitCase& c = GetParam();
    // The filler shows which entries were written: those past the returned count must keep it.
    Fields fields(10, "untouched");
    const int count = SplitFields(c.line, fields);
    // Stops here on a wrong count, because the loop over the views further down uses count to
    // index c.expected.
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(fields[i], c.expected[i]) << i;
    for (std::size_t i = c.expected.size(); i < fields.size(); ++i) EXPECT_EQ(fields[i], "untouched") << i;

    // The cut into views gives the same fields, of the line as the reader hands it over
    // without its "\n" (an empty line has one field; the empty view stands for "\n").
    if (c.line.empty()) return;
    std::string_view line = c.line;
    // Only the "\n" is taken off. A NUL stays in the view, so CutFields has to stop there by
    // itself: "a,b\0c,d" must give 2 fields, not 3.
    if (const std::size_t nl = line.find('\n'); nl != std::string_view::npos) line = line.substr(0, nl);
    std::string_view views[10];
    const int cut = CutFields(line, views, 10);
    ASSERT_EQ(cut, count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(views[i], c.expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(CutFields(line, views, 1), count);  // fields past the room are counted only
}

// Lines holding a NUL are built with their length, as a plain literal would end at it. A CR,
// blanks and quotes are ordinary bytes here: "a,b\r\n" keeps "b\r", and a comma within quotes
// still cuts.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitFieldsCases,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{std::string("\0a,b\n", 5), {}},
        SplitCase{"\n", {""}},
        SplitCase{"a,b\n", {"a", "b"}},
        SplitCase{"a,b", {"a", "b"}},
        SplitCase{"a\nb,c", {"a"}},
        SplitCase{",\n", {"", ""}},
        SplitCase{"a,,b\n", {"a", "", "b"}},
        SplitCase{"a,b,\n", {"a", "b", ""}},
        SplitCase{" a , b \n", {" a ", " b "}},
        SplitCase{"a,b\r\n", {"a", "b\r"}},
        SplitCase{"\"x,y\"\n", {"\"x", "y\""}},
        SplitCase{std::string("a,b\0c,d\n", 8), {"a", "b"}},
        SplitCase{std::string("a,\0,b\n", 6), {"a", ""}},
        SplitCase{std::string("a\n\0,b", 6), {"a"}},
        SplitCase{"\xFF,\x80\x2C\n", {"\xFF", "\x80", ""}},
        // T,3,計測点,μ in Shift-JIS
        SplitCase{"T,3,\x8C\x76\x91\xAA\x93\x5F,\x83\xCA\n", {"T", "3", "\x8C\x76\x91\xAA\x93\x5F", "\x83\xCA"}}));

TEST(SplitFields, ReportsFieldsBeyondTheTableWithoutWritingThem) {
    // The return value is the fields found, 4, not the 2 stored, so a caller must compare it with
    // the table's size before using it as an index. The table does not grow.
    Fields fields(2, "old");
    EXPECT_EQ(SplitFields("a,b,c,d\n", fields), 4);
    EXPECT_EQ(fields, (Fields{"a", "b"}));

    Fields none;
    EXPECT_EQ(SplitFields("a,b\n", none), 2);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quillon
