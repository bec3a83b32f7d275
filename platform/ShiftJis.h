// Shift-JIS (code page 932) <-> QString, for showing the files' texts and for the memo the
// user types. File contents stay bytes everywhere else; the conversion itself is the
// core's (ShiftJisText.h), the same on every OS.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Decodes Shift-JIS bytes for display. Each byte that does not start a valid character
// shows as U+FFFD, and decoding goes on after it.
QString DecodeShiftJis(std::string_view bytes);

// Encodes text as Shift-JIS. Returns nothing when a character has no Shift-JIS form;
// `unencodable` then receives that character. Never substitutes "?".
std::optional<std::string> EncodeShiftJis(const QString& text, QString* unencodable = nullptr);

}  // namespace quillon
