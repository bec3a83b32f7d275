#include "ShiftJisText.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace quillon {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the character starting at text[i]: 2 for a surrogate pair, else 1.
std::size_t CharacterLength(std::u16string_view text, std::size_t i) {
    return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

}  // namespace

#ifndef _WIN32
namespace {

// One conversion descriptor per direction, opened on first use and kept: the program is
// single-threaded, and opening one costs more than a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of [in, in + inLeft) as it can, appending to `out`. Returns 0 when
    // all was converted, or the errno that stopped it (EILSEQ, EINVAL) with `in` and
    // `inLeft` at the offending place.
    int Convert(char*& in, std::size_t& inLeft, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        while (inLeft > 0) {
            char* o = buffer;
            std::size_t oLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<std::size_t>(o - buffer));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return errno;
        }
        return 0;
    }

private:
    iconv_t cd_;
};

// UTF-16 goes through iconv as little-endian bytes, put together here, so the host's byte
// order does not matter.
Converter& Decoder() {
    static Converter c("UTF-16LE", "CP932");
    return c;
}

Converter& Encoder() {
    static Converter c("CP932", "UTF-16LE");
    return c;
}

std::u16string FromUtf16Le(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return text;
}

std::string ToUtf16Le(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

}  // namespace

std::u16string ShiftJisToUtf16(std::string_view bytes) {
    Converter& decoder = Decoder();
    if (!decoder.valid()) return std::u16string(bytes.begin(), bytes.end());  // no CP932 here: Latin-1
    std::string input(bytes);
    char* in = input.data();
    std::size_t left = input.size();
    std::string utf16;
    while (left > 0) {
        if (decoder.Convert(in, left, utf16) == 0) break;
        // An invalid or cut-off byte: show it as the replacement mark and go on after it.
        utf16 += ToUtf16Le(std::u16string_view(&kReplacement, 1));
        ++in;
        --left;
    }
    return FromUtf16Le(utf16);
}

std::optional<std::string> Utf16ToShiftJis(std::u16string_view text, std::u16string* unencodable) {
    std::string input = ToUtf16Le(text);
    char* in = input.data();
    std::size_t left = input.size();
    std::string bytes;
    Converter& encoder = Encoder();
    const int error = encoder.valid() ? encoder.Convert(in, left, bytes) : EILSEQ;
    if (error == 0) return bytes;
    if (unencodable) {
        const std::size_t at = static_cast<std::size_t>(in - input.data()) / 2;
        *unencodable = at < text.size() ? std::u16string(text.substr(at, CharacterLength(text, at))) : u"";
    }
    return std::nullopt;
}

#else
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

#endif

}  // namespace quillon
