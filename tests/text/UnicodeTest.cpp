#include "Unicode.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(Unicode, RoundTripsEveryPlaneAndRefusesWhatIsNotUtf8) {
    const std::u16string text = u"a\u00B5\u03BC\u8A08\U0001F600";
    const std::string utf8 = Utf16ToUtf8(text);
    EXPECT_EQ(utf8, "a\xC2\xB5\xCE\xBC\xE8\xA8\x88\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(utf8), text);

    // A stray byte, a cut character, an overlong form, an encoded surrogate, past U+10FFFF.
    for (const char* bad : {"\xFF", "\xE8\xA8", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"})
        EXPECT_FALSE(Utf8ToUtf16(bad)) << bad;
    // A lone surrogate is shown as the replacement mark.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// What reaches a terminal: printable text as it is; every byte of a control character
// (C0, DEL, C1 as its two UTF-8 bytes) and every byte that is not UTF-8 as "\xNN".
TEST(Unicode, VisibleShowsControlsAndStrayBytesAsTheirBytes) {
    const struct {
        std::string in, shown;
    } cases[] = {
        {"計測点 CH1", "計測点 CH1"},
        {"a\x1B]0;x\x07" "b", "a\\x1B]0;x\\x07b"},
        {"\x7F", "\\x7F"},
        {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},
        {"cfg\xFF.txt", "cfg\\xFF.txt"},
        {"\xE8\xA8", "\\xE8\\xA8"},
        {"\xC2\xA0\xF0\x9F\x98\x80", "\xC2\xA0\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Visible(c.in), c.shown) << c.in;
}

}  // namespace
}  // namespace quillon
