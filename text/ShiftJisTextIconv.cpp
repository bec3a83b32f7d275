// Shift-JIS conversion through the C library's iconv ("CP932").
#include <iconv.h>
#include <cerrno>

#include "ShiftJisText.h"
#include "Utf16.h"

namespace quillon {

using namespace utf16;

namespace {

// One conversion descriptor per direction and thread, opened on first use and kept:
// opening one costs more than a conversion, and a descriptor holds the state of the
// conversion it is in the middle of.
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
    thread_local Converter c("UTF-16LE", "CP932");
    if (!c.valid()) throw ShiftJisUnavailable();
    return c;
}

Converter& Encoder() {
    thread_local Converter c("CP932", "UTF-16LE");
    if (!c.valid()) throw ShiftJisUnavailable();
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
    const int error = Encoder().Convert(in, left, bytes);
    if (error == 0) return bytes;
    if (unencodable) {
        const std::size_t at = static_cast<std::size_t>(in - input.data()) / 2;
        *unencodable = at < text.size() ? std::u16string(text.substr(at, CharacterLength(text, at))) : u"";
    }
    return std::nullopt;
}

void RequireShiftJis() {
    Decoder();
    Encoder();
}

}  // namespace quillon
