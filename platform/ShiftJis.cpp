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

}  // namespace quillon
