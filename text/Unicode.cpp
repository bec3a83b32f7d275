/*
 * Converts between UTF-8 and UTF-16 and makes byte strings fit to show, with no state kept between
 * calls. Utf8ToUtf16 is the one strict check of UTF-8: CodePoints and Visible cut out one
 * character at a time by its first byte and hand it over, so both agree on what is valid. The way
 * back runs through AppendUtf8, which Utf16ToUtf8 feeds with whole code points.
 */
#include "Unicode.h"

#include <cstdio>

#include "Utf16.h"

namespace quillon {

// Checks nothing: a surrogate or a value above 10FFFF would be written out as invalid UTF-8, so
// the caller must rule them out first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A single unit gives at most 3 bytes and a surrogate pair 4 for its two units, so the string
    // never has to grow.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        const std::size_t length = utf16::CharacterLength(text, i);
        if (length == 2)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = utf16::kReplacement;
        i += length;
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // F5 to F7 pass here as four-byte leads; the limit of 10FFFF below refuses them, as F5 80
        // 80 80 already gives 140000.
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) return std::nullopt;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (t & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 80 gives 0 at
        // length 2, below 80, and is refused as overlong.
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
            // U+1F600 less 10000 is F600: the top ten bits, 3D, give D83D and the low ten, 200,
            // give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Each character is checked on its own, so one stray byte costs one U+FFFD.
        const std::optional<std::u16string> one =
            length && i + length <= utf8.size() ? Utf8ToUtf16(utf8.substr(i, length)) : std::nullopt;
        // Only one byte is skipped, so E3 81 41 gives U+FFFD twice and then "A", which is not
        // swallowed.
        if (!one) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        const std::u16string& u = *one;
        out += u.size() == 2 ? 0x10000 + ((char32_t(u[0]) - 0xD800) << 10) + (u[1] - 0xDC00) : char32_t(u[0]);
        i += length;
    }
    return out;
}

std::string Visible(std::string_view bytes) {
    std::string shown;
    const auto escape = [&](unsigned char b) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(b));
        shown += text;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        const std::string_view one = length && i + length <= bytes.size() ? bytes.substr(i, length) : std::string_view();
        if (one.empty() || !Utf8ToUtf16(one)) {
            escape(b);
            ++i;
            continue;
        }
        // The check above let exactly one valid character through, so element 0 exists and is the
        // whole of it.
        const char32_t c = CodePoints(one)[0];
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // Every byte is escaped, not just the first: U+0085 comes out as \xC2\x85.
            for (unsigned char k : one) escape(k);
        } else {
            shown += one;
        }
        i += length;
    }
    return shown;
}

}  // namespace quillon
