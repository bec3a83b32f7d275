// Shift-JIS (code page 932) bytes <-> UTF-16 text, for showing the files' texts and for
// the memo the user types. File contents stay bytes everywhere else. Linux converts with
// the C library's "CP932", Windows with code page 932; both give the same answers.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillon {

// Whether a byte starts a two-byte Shift-JIS character: 81-9F or E0-FC.
inline bool IsShiftJisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The system has no Shift-JIS converter (a C library installed without its CP932 module):
// every conversion throws this rather than guess at the bytes.
class ShiftJisUnavailable : public std::runtime_error {
public:
    ShiftJisUnavailable() : std::runtime_error("no Shift-JIS (CP932) converter on this system") {}
};

// Throws ShiftJisUnavailable unless the system can convert Shift-JIS, so that a program
// can stop at start-up rather than at its first text.
void RequireShiftJis();

// Decodes Shift-JIS bytes. Each byte that does not start a valid character (a byte no
// character starts with, a lead byte without a valid trail byte, a lead byte at the end)
// becomes U+FFFD, and decoding goes on with the next byte.
std::u16string ShiftJisToUtf16(std::string_view bytes);

// Encodes UTF-16 text as Shift-JIS. Returns nothing when a character has no Shift-JIS
// form; `unencodable` then receives that character (both halves of a surrogate pair).
// Never substitutes "?" or a look-alike.
std::optional<std::string> Utf16ToShiftJis(std::u16string_view text, std::u16string* unencodable = nullptr);

// Decodes Shift-JIS bytes as ShiftJisToUtf16 does, as UTF-8 text.
std::string ShiftJisToUtf8(std::string_view bytes);

}  // namespace quillon
