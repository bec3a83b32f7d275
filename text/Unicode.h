// UTF-8 <-> UTF-16, for messages and for text a terminal gives or shows. File contents
// stay Shift-JIS bytes; see ShiftJisText.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Decodes UTF-8; nothing when the bytes are not valid UTF-8 (a stray byte, an overlong
// form, an encoded surrogate).
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes);

// Unicode code points of UTF-8 text; a byte that is not valid UTF-8 counts as U+FFFD.
std::u32string CodePoints(std::string_view utf8);

// The text for a terminal or a message, with each byte of a control character (C0, DEL
// and C1) and each byte that is not UTF-8 (which would show as another text's) written as
// "\xNN": what a name holds is shown, never acted on.
std::string Visible(std::string_view bytes);

}  // namespace quillon
