#include "ShiftJis.h"

#include "ShiftJisText.h"

namespace quillon {

namespace {

// Not QString::fromUtf16, which takes a leading U+FEFF or U+FFFE for a byte order mark and
// drops it.
QString ToQString(const std::u16string& text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

}  // namespace

QString DecodeShiftJis(std::string_view bytes) {
    return ToQString(ShiftJisToUtf16(bytes));
}

std::optional<std::string> EncodeShiftJis(const QString& text, QString* unencodable) {
    std::u16string character;
    std::optional<std::string> bytes =
        Utf16ToShiftJis(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<std::size_t>(text.size())),
                        &character);
    if (!bytes && unencodable)
        *unencodable = ToQString(character);
    return bytes;
}

}  // namespace quillon
