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

}  // namespace
}  // namespace quillon
