#include "MyStr.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

// What each byte means to the splitter: 0 text, 1 a comma, 2 the end of the line.
constexpr std::array<unsigned char, 256> kByteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    kinds[static_cast<unsigned char>(',')] = 1;
    kinds[static_cast<unsigned char>('\n')] = 2;
    kinds[0] = 2;
    return kinds;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether the 8 bytes at p may hold a comma, "\n" or NUL: never false when one does (now
// and then true when none does, which only hands those bytes to the byte loop).
bool MayHoldStop(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return (zero(word) | zero(word ^ (kOnes * ',')) | zero(word ^ (kOnes * '\n'))) != 0;
}

// The first comma, "\n" or NUL in [p, end), or end; its kind in `kind`. Eight bytes at a
// time while none is among them, byte by byte through eight that may hold one.
const char* NextStop(const char* p, const char* const end, unsigned char& kind) {
    for (;;) {
        while (end - p >= 8 && !MayHoldStop(p)) p += 8;
        const char* const block = end - p >= 8 ? p + 8 : end;
        for (; p != block; ++p)
            if ((kind = kByteKinds[static_cast<unsigned char>(*p)]) != 0) return p;
        if (p == end) {
            kind = 2;
            return end;
        }
    }
}

}  // namespace

int SplitFields(std::string_view line, std::vector<std::string>& fields) {
    if (line.empty() || line.front() == '\0') return 0;

    // One pass over the bytes finds the commas and the line end ("\n" or NUL) together, so
    // a long line is looked at once, not once for each kind of byte.
    const std::size_t room = fields.size();
    std::size_t count = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    const char* start = p;
    for (;;) {
        unsigned char kind;
        p = NextStop(p, end, kind);
        if (count < room) fields[count].assign(start, static_cast<std::size_t>(p - start));
        ++count;
        if (kind == 2) break;
        start = ++p;
    }
    return static_cast<int>(count);
}

}  // namespace quillon
