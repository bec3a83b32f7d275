// Shift-JIS (code page 932) bytes as a QString, for showing the files' texts. File contents
// stay bytes everywhere else; the conversion itself is the core's (ShiftJisText.h), the
// same on every OS, and so is the encoding of the memo the user types (the document's).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quillon {

// Decodes Shift-JIS bytes for display. Each byte that does not start a valid character
// shows as U+FFFD, and decoding goes on after it.
QString DecodeShiftJis(std::string_view bytes);

}  // namespace quillon
