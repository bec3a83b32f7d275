#include "ShiftJis.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace quillon {

#ifndef _WIN32
namespace {

// One conversion descriptor per direction, opened on first use and kept: the program is
// single-threaded, and opening one costs more than a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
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

Converter& Decoder() {
    static Converter c("UTF-8", "CP932");
    return c;
}

Converter& Encoder() {
    static Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

QString DecodeShiftJis(std::string_view bytes) {
    std::string input(bytes);
    std::string utf8;
    char* in = input.data();
    std::size_t left = input.size();
    Converter& decoder = Decoder();
    if (!decoder.valid()) return QString::fromLatin1(input.data(), static_cast<qsizetype>(input.size()));
    QString text;
    while (left > 0) {
        const int error = decoder.Convert(in, left, utf8);
        text += QString::fromUtf8(utf8);
        utf8.clear();
        if (error == 0) break;
        // An invalid or cut-off byte: show it as the replacement mark and go on after it.
        text += QChar(QChar::ReplacementCharacter);
        ++in;
        --left;
    }
    return text;
}

std::optional<std::string> EncodeShiftJis(const QString& text, QString* unencodable) {
    // A lone surrogate (a paste can bring one) has no UTF-8 form: Qt would turn it into
    // "?", which must never reach the file.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            if (unencodable) *unencodable = QString(c);
            return std::nullopt;
        }
    }
    QByteArray utf8 = text.toUtf8();
    char* in = utf8.data();
    std::size_t left = static_cast<std::size_t>(utf8.size());
    std::string bytes;
    Converter& encoder = Encoder();
    const int error = encoder.valid() ? encoder.Convert(in, left, bytes) : EILSEQ;
    if (error == 0) return bytes;
    if (unencodable) {
        // The character at the failing place: count the UTF-8 bytes of the characters
        // before it. (Decoding the rest would drop a U+FEFF there as a byte order mark.)
        const qsizetype failedAt = in - utf8.data();
        qsizetype offset = 0, i = 0;
        while (i < text.size() && offset < failedAt) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            offset += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
            i += pair ? 2 : 1;
        }
        *unencodable = text.mid(i, i + 1 < text.size() && text[i].isHighSurrogate() ? 2 : 1);
    }
    return std::nullopt;
}

#else

QString DecodeShiftJis(std::string_view bytes) {
    QString text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Find the longest run that converts strictly, one character at a time on failure.
        const int n = static_cast<int>(bytes.size() - i);
        const int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, n, nullptr, 0);
        if (wide > 0) {
            std::wstring out(static_cast<std::size_t>(wide), L'\0');
            MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, n, out.data(), wide);
            text += QString::fromStdWString(out);
            break;
        }
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int len = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && i + 1 < bytes.size() ? 2 : 1;
        wchar_t ch[2];
        const int got = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, len, ch, 2);
        text += got > 0 ? QString::fromWCharArray(ch, got) : QString(QChar(QChar::ReplacementCharacter));
        i += got > 0 ? static_cast<std::size_t>(len) : 1;
    }
    return text;
}

std::optional<std::string> EncodeShiftJis(const QString& text, QString* unencodable) {
    const std::wstring wide = text.toStdWString();
    std::string bytes;
    for (std::size_t i = 0; i < wide.size();) {
        const std::size_t len = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size()) ? 2 : 1;
        char out[8];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data() + i, static_cast<int>(len), out,
                                          sizeof out, nullptr, &usedDefault);
        if (n <= 0 || usedDefault) {
            if (unencodable) *unencodable = QString::fromStdWString(wide.substr(i, len));
            return std::nullopt;
        }
        bytes.append(out, static_cast<std::size_t>(n));
        i += len;
    }
    return bytes;
}

#endif

}  // namespace quillon
