// Shift-JIS conversion through Windows' code page 932.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "ShiftJisText.h"
#include "Utf16.h"

namespace quillon {

using namespace utf16;

namespace {

// Where code page 932 under Windows and the C library's CP932 differ, the C library's
// answer is taken, so a file reads and a memo saves the same on both systems.

// Bytes that start no character in the C library's CP932. Windows maps some of them
// (80 to U+0080, A0 and FD to FF to private-use characters), so they are refused here
// before Windows sees them, and those characters are refused when encoding.
bool IsUndefinedByte(unsigned char b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }
bool IsUndefinedByteCharacter(char16_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

// Characters the C library's CP932 encodes like a twin of theirs that code page 932 has
// (¢ £ ¥ ¬ — ‖ ‾ − 〜, the last two typed by Linux input methods). Windows only
// reaches them through its best-fit mapping, which is turned off because it also turns
// many other characters into look-alikes; so they are given their twin first.
char16_t Cp932Twin(char16_t c) {
    switch (c) {
    case 0x00A2: return 0xFFE0;  // ¢ -> ￠ 81 91
    case 0x00A3: return 0xFFE1;  // £ -> ￡ 81 92
    case 0x00A5: return 0x005C;  // ¥ -> 5C
    case 0x00AC: return 0xFFE2;  // ¬ -> ￢ 81 CA
    case 0x2014: return 0x2015;  // — -> ― 81 5C
    case 0x2016: return 0x2225;  // ‖ -> ∥ 81 61
    case 0x203E: return 0x007E;  // ‾ -> 7E
    case 0x2212: return 0xFF0D;  // − -> － 81 7C
    case 0x301C: return 0xFF5E;  // 〜 -> ～ 81 60
    default: return c;
    }
}

}  // namespace

std::u16string ShiftJisToUtf16(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // One character at a time, so that an invalid byte is found where it stands.
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int length = IsShiftJisLeadByte(lead) && i + 1 < bytes.size() ? 2 : 1;
        wchar_t wide[2];
        const int got = IsUndefinedByte(lead)
                            ? 0
                            : MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, length, wide, 2);
        if (got == 1) {
            text += static_cast<char16_t>(wide[0]);
            i += static_cast<std::size_t>(length);
        } else {
            text += kReplacement;
            ++i;
        }
    }
    return text;
}

std::optional<std::string> Utf16ToShiftJis(std::u16string_view text, std::u16string* unencodable) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
        const wchar_t wide[2] = {static_cast<wchar_t>(Cp932Twin(text[i])),
                                 length == 2 ? static_cast<wchar_t>(text[i + 1]) : L'\0'};
        char out[8];
        BOOL usedDefault = FALSE;
        // Without best fit, a character with no code page 932 form is not turned into a
        // look-alike; it comes back as the default character and is reported.
        const int n = IsUndefinedByteCharacter(text[i])
                          ? 0
                          : WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length), out,
                                                sizeof out, nullptr, &usedDefault);
        if (n <= 0 || usedDefault) {
            if (unencodable) *unencodable = std::u16string(text.substr(i, length));
            return std::nullopt;
        }
        bytes.append(out, static_cast<std::size_t>(n));
        i += length;
    }
    return bytes;
}

void RequireShiftJis() {
    if (!IsValidCodePage(932)) throw ShiftJisUnavailable();
}

}  // namespace quillon
