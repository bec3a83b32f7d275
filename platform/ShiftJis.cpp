#include "ShiftJis.h"

#include "ShiftJisText.h"

namespace quillon {

QString DecodeShiftJis(std::string_view bytes) {
    const std::u16string text = ShiftJisToUtf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::string> EncodeShiftJis(const QString& text, QString* unencodable) {
    std::u16string character;
    std::optional<std::string> bytes =
        Utf16ToShiftJis(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<std::size_t>(text.size())),
                        &character);
    if (!bytes && unencodable)
        *unencodable = QString::fromUtf16(character.data(), static_cast<qsizetype>(character.size()));
    return bytes;
}

}  // namespace quillon
