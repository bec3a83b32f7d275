// The Shift-JIS conversion gives the same answers on Linux (the C library's CP932) and on
// Windows (code page 932): the same table of cases runs on both, and a digest of every
// one- and two-byte input and every UTF-16 code unit must come out the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "ShiftJisText.h"

namespace quillon {
namespace {

// One input and the exact text it must decode to. The name becomes the suffix of the test's own
// name, so it may hold only letters, digits and underscores and must be unique within the table.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

// gtest finds this by the argument's namespace; without it a failure would dump the struct's raw
// bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesTheText) { EXPECT_EQ(ShiftJisToUtf16(GetParam().bytes), GetParam().text); }

// An input with a zero byte needs its length given, since a plain literal would stop there. A
// literal is split where a hex escape would swallow the next character: "\x80A" would be one
// escape. In InvalidTrailByte, 81 cannot pair with 20, so it gives U+FFFD and 20 is read again as
// a blank; 81 7F goes the same way.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeTable,
                         ::testing::Values(DecodeCase{"Empty", "", u""}, DecodeCase{"Ascii", "P1,mm ~\\", u"P1,mm ~\\"},
                                           DecodeCase{"ControlBytesStay", std::string("\x00\x1A\x1C\x7F", 4),
                                                      std::u16string(u"\0\x1A\x1C\x7F", 4)},
                                           DecodeCase{"HalfWidthKana", "\xB6\xDE\xA7", u"\uFF76\uFF9E\uFF67"},
                                           DecodeCase{"Marks", "\x81\x9B\x81\x9C\x83\xCA", u"\u25CB\u25CF\u03BC"},
                                           DecodeCase{"WaveAndMinus", "\x81\x60\x81\x7C", u"\uFF5E\uFF0D"},
                                           DecodeCase{"NecRow13", "\x87\x40\x87\x90", u"\u2460\u2252"},
                                           DecodeCase{"IbmExtensions", "\xFA\x40\xED\x40", u"\u2170\u7E8A"},
                                           DecodeCase{"UserDefinedArea", "\xF0\x40", u"\uE000"},
                                           DecodeCase{"ByteStartingNoCharacter",
                                                      "\x80"
                                                      "A\xA0\xFD\xFE\xFF",
                                                      u"\uFFFD"
                                                      "A\uFFFD\uFFFD\uFFFD\uFFFD"},
                                           DecodeCase{"InvalidTrailByte",
                                                      "\x81\x20\x81\x7F"
                                                      "B",
                                                      u"\uFFFD \uFFFD\x7F"
                                                      "B"},
                                           DecodeCase{"LeadByteOfAnEmptyRow", "\x85\x40", u"\uFFFD@"},
                                           // The second byte of a pair that is no character is read again on its own.
                                           DecodeCase{"PairOutsideTheTable", "\x81\xAD", u"\uFFFD\uFF6D"},
                                           DecodeCase{"LeadByteAtTheEnd", "A\x81", u"A\uFFFD"},
                                           DecodeCase{"CutAfterAValidCharacter", "\x82\xA0\x82", u"\u3042\uFFFD"},
                                           DecodeCase{"Utf8ReplacementMarkBytes", "\xEF\xBF\xBD",
                                                      u"\uFFFD\uFF7F\uFF7D"}),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

struct EncodeCase {
    const char* name;
    std::u16string text;
    // An empty string is not the same as nothing: the Empty row expects a successful answer of no
    // bytes.
    std::optional<std::string> bytes;  // nothing: refused
    std::u16string unencodable;        // the character named when refused
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTable : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTable, GivesTheBytesOrNamesTheCharacter) {
    // A marker no row expects, so the test sees whether a successful conversion leaves the
    // caller's string alone.
    std::u16string unencodable = u"unchanged";
    EXPECT_EQ(Utf16ToShiftJis(GetParam().text, &unencodable), GetParam().bytes);
    // Where bytes are expected, the row's own unencodable field is not looked at.
    EXPECT_EQ(unencodable, GetParam().bytes ? u"unchanged" : GetParam().unencodable);
}

// Encoding is not the reverse of decoding: U+301C and U+FF5E both give 81 60, and U+7E8A, decoded
// above from ED 40, is written as FA 5C. A refused surrogate pair is named whole, as two units, a
// lone surrogate as its one unit. In FirstOfSeveralIsNamed, U+301C can be written, so U+00A6 is
// the first one refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTable,
    ::testing::Values(EncodeCase{"Empty", u"", "", u""}, EncodeCase{"Ascii", u"P1,mm ~\\", "P1,mm ~\\", u""},
                      EncodeCase{"ControlCharactersStay", std::u16string(u"\0\x1A\x7F", 3),
                                 std::string("\x00\x1A\x7F", 3), u""},
                      EncodeCase{"HalfWidthKana", u"\uFF76\uFF9E", "\xB6\xDE", u""},
                      EncodeCase{"Marks", u"\u25CB\u25CF\u03BC", "\x81\x9B\x81\x9C\x83\xCA", u""},
                      EncodeCase{"WaveDashTypedOnLinux", u"\u301C\uFF5E", "\x81\x60\x81\x60", u""},
                      EncodeCase{"MinusSignTypedOnLinux", u"\u2212\uFF0D", "\x81\x7C\x81\x7C", u""},
                      EncodeCase{"OtherLinuxTwins", u"\u00A2\u00A3\u00A5\u00AC\u2014\u2016\u203E",
                                 "\x81\x91\x81\x92\x5C\x81\xCA\x81\x5C\x81\x61\x7E", u""},
                      EncodeCase{"NecRow13", u"\u2460", "\x87\x40", u""},
                      // A NEC duplicate read from a file is written in its JIS form: the memo box keeps
                      // the file's own bytes for an unchanged memo.
                      EncodeCase{"NecDuplicateTakesTheJisForm", u"\u2252", "\x81\xE0", u""},
                      EncodeCase{"IbmExtension", u"\u2170\u7E8A", "\xFA\x40\xFA\x5C", u""},
                      EncodeCase{"SurrogatePair", u"a\U0001F600b", std::nullopt, u"\U0001F600"},
                      EncodeCase{"LoneSurrogate",
                                 u"a\xD800"
                                 "b",
                                 std::nullopt, u"\xD800"},
                      EncodeCase{"ReplacementMark", u"\u25CB\uFFFD", std::nullopt, u"\uFFFD"},
                      EncodeCase{"NoBestFitLookAlike", u"\u00E9", std::nullopt, u"\u00E9"},
                      EncodeCase{"WindowsOnlyCharacters", u"\u0080", std::nullopt, u"\u0080"},
                      EncodeCase{"WindowsOnlyPrivateUse", u"\uF8F0", std::nullopt, u"\uF8F0"},
                      EncodeCase{"FirstOfSeveralIsNamed", u"\u301C\u00A6\u00E9", std::nullopt, u"\u00A6"}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(ShiftJisText, RefusalWithoutAPlaceForTheCharacter) { EXPECT_EQ(Utf16ToShiftJis(u"\u00E9"), std::nullopt); }

// FNV-1a over every answer: each one- and two-byte input decoded, each UTF-16 code unit
// encoded (a refusal and the character it names count too).
class Digest {
public:
    // Mixes in four bytes for each value, low byte first, by shifting and not by reading memory,
    // so the machine's byte order does not matter: 0x3042 goes in as 42, 30, 00, 00.
    void Add(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash_ ^= (value >> shift) & 0xFF;
            // The product wraps modulo 2^64, which is well defined for an unsigned type.
            hash_ *= 0x100000001B3ull;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    // The usual 64-bit FNV start value; changing it changes both expected digests.
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

TEST(ShiftJisText, EveryAnswerIsTheSameOnEveryOs) {
    Digest decoded;
    for (int lead = 0; lead < 0x100; ++lead) {
        // A trail of -1 stands for the lead byte alone, so each lead gives 257 inputs, 65792 in
        // all.
        for (int trail = -1; trail < 0x100; ++trail) {
            std::string bytes(1, static_cast<char>(lead));
            if (trail >= 0) bytes += static_cast<char>(trail);
            // Marks the start of each answer. No UTF-16 unit reaches this value, so units cannot
            // slide from one answer to the next without changing the digest.
            decoded.Add(0xFFFFFFFF);
            for (char16_t c : ShiftJisToUtf16(bytes)) decoded.Add(c);
        }
    }
    Digest encoded;
    // The counter is wider than char16_t, which would wrap at 0xFFFF and never end the loop.
    // Surrogates come up singly here; a pair is tested only in the table.
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
        const std::u16string text(1, static_cast<char16_t>(unit));
        // Fresh for each unit, so a character named by an earlier refusal cannot be counted again.
        std::u16string unencodable;
        const std::optional<std::string> bytes = Utf16ToShiftJis(text, &unencodable);
        encoded.Add(0xFFFFFFFF);
        if (bytes) {
            // Read as unsigned: where char is signed, byte 82 would be added as FFFFFF82 and the
            // digest would depend on the platform.
            for (unsigned char b : *bytes) encoded.Add(b);
        } else {
            // Differs from the start mark and from every byte, so a refusal cannot look like an
            // encoding.
            encoded.Add(0xFFFFFFFE);
            for (char16_t c : unencodable) encoded.Add(c);
        }
    }
    // The values the C library's CP932 gives (glibc 2.36).
    EXPECT_EQ(decoded.value(), 0xEC7D744A2E762CA3ull);
    // A digest tells only that some answer changed; the tables above help to find which.
    EXPECT_EQ(encoded.value(), 0x813E816C4D1DA4E9ull);
}

}  // namespace
}  // namespace quillon
