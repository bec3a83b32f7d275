// UTF-16 helpers that both Shift-JIS converters share.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillon::utf16 {

inline constexpr char16_t kReplacement = u'\uFFFD';

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the character starting at text[i]: 2 for a surrogate pair, else 1.
inline std::size_t CharacterLength(std::u16string_view text, std::size_t i) {
    return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

}  // namespace quillon::utf16
