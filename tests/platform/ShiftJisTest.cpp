// The QString functions hand the text to the core's conversion and back unchanged.
#include "ShiftJis.h"
#include "ShiftJisText.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(ShiftJis, DecodesForDisplayWithReplacementMarks) {
    EXPECT_EQ(DecodeShiftJis("\x81\x9B" "P1\x81"), QString::fromUtf16(u"\u25CBP1\uFFFD"));
    EXPECT_EQ(DecodeShiftJis(""), QString());
}

// The memo box's text as the document encodes it.
std::optional<std::string> EncodeShiftJis(const QString& text, QString* unencodable = nullptr) {
    std::u16string character;
    std::optional<std::string> bytes = Utf16ToShiftJis(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())),
        &character);
    // Not QString::fromUtf16, which would drop a leading U+FEFF.
    if (!bytes && unencodable)
        *unencodable = QStringView(character.data(), static_cast<qsizetype>(character.size())).toString();
    return bytes;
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
