#include "TextEncoding.h"

#include <cstdint>
#include <cstring>

#include "ShiftJisText.h"
#include "Unicode.h"

namespace quillon {
namespace {

using Byte = unsigned char;

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Byte b = static_cast<Byte>(bytes[i]);
        std::size_t extra = 0;
        Byte min2 = 0x80, max2 = 0xBF;  // the range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1;
        else if (b == 0xE0) {
            extra = 2;
            min2 = 0xA0;
        } else if (b == 0xED) {
            extra = 2;
            max2 = 0x9F;
        }  // no surrogates
        else if (b >= 0xE1 && b <= 0xEF)
            extra = 2;
        else if (b == 0xF0) {
            extra = 3;
            min2 = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3)
            extra = 3;
        else if (b == 0xF4) {
            extra = 3;
            max2 = 0x8F;
        } else
            return false;
        if (bytes.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const Byte c = static_cast<Byte>(bytes[i + k]);
            const Byte lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xBF;
            if (c < lo || c > hi) return false;
        }
        i += extra + 1;
    }
    return true;
}

// Code page 932 by its byte structure: single bytes 00-7F and A1-DF (half-width kana);
// lead bytes 81-9F and E0-FC, each followed by a trail byte 40-7E or 80-FC. The lead
// bytes 85, 86, EB, EC and EF start no character in code page 932.
bool IsValidShiftJis(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const Byte b = static_cast<Byte>(bytes[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        if (!IsShiftJisLeadByte(b)) return false;
        if (b == 0x85 || b == 0x86 || b == 0xEB || b == 0xEC || b == 0xEF) return false;
        if (++i == bytes.size()) return false;
        const Byte t = static_cast<Byte>(bytes[i]);
        if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
    }
    return true;
}

// 32 bytes at a time, as four words tested together: a header line of 120 ASCII names is
// over in a few dozen steps.
bool HasNonAscii(std::string_view bytes) {
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighs) return true;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & kHighs) return true;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<Byte>(bytes[i]) >= 0x80) return true;
    return false;
}

}  // namespace

void Utf8Look::Add(std::string_view line) {
    if (first_) bom_ = line.substr(0, 3) == "\xEF\xBB\xBF";
    first_ = false;
    // Once a line is not UTF-8 the answer is settled: the rest is not looked at.
    if (bom_ || !utf8_ || !HasNonAscii(line)) return;
    nonAscii_ = true;
    utf8_ = IsValidUtf8(line);
    if (utf8_ && shiftJis_) shiftJis_ = IsValidShiftJis(line);
}

std::string ShiftJisToUtf8(std::string_view bytes) {
    // Code page 932's bytes 00 to 7F are ASCII, on Linux and Windows alike: text of them
    // alone is its own UTF-8 and goes through no conversion (though, as every conversion,
    // not where the system has no Shift-JIS at all).
    if (!HasNonAscii(bytes)) {
        RequireShiftJis();
        return std::string(bytes);
    }
    return Utf16ToUtf8(ShiftJisToUtf16(bytes));
}

}  // namespace quillon
