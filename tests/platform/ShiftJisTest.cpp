// The QString functions hand the text to the core's conversion and back unchanged.
#include "ShiftJis.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(ShiftJis, DecodesForDisplayWithReplacementMarks) {
    EXPECT_EQ(DecodeShiftJis("\x81\x9B" "P1\x81"), QString::fromUtf16(u"\u25CBP1\uFFFD"));
    EXPECT_EQ(DecodeShiftJis(""), QString());
}

TEST(ShiftJis, EncodesOrNamesTheFirstCharacterWithoutAForm) {
    QString unencodable;
    EXPECT_EQ(EncodeShiftJis(QString::fromUtf16(u"\u301C\u2212\u2460"), &unencodable),
              std::optional<std::string>("\x81\x60\x81\x7C\x87\x40"));
    EXPECT_TRUE(unencodable.isEmpty());
    // Characters that look like a byte order mark at the start of a text are named as they are.
    for (char16_t c : {u'\uFEFF', u'\uFFFE'}) {
        EXPECT_EQ(EncodeShiftJis(QString(QChar(c)) + "a", &unencodable), std::nullopt);
        EXPECT_EQ(unencodable, QString(QChar(c)));
    }
    EXPECT_EQ(EncodeShiftJis(QString::fromUtf16(u"a\U0001F600"), &unencodable), std::nullopt);
    EXPECT_EQ(unencodable, QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(EncodeShiftJis(QString::fromUtf16(u"\u00E9")), std::nullopt);
}

}  // namespace
}  // namespace quillon
