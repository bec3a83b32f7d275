#include "Selection.h"

#include <algorithm>
#include <climits>

#include "Arguments.h"
#include "Messages.h"
#include "ShiftJisText.h"
#include "Text.h"
#include "Unicode.h"

namespace quillon::cli {
namespace {

// Parses a positive decimal channel number; 0 when it is not one.
int ChannelNumber(std::string_view text) {
    if (text.empty() || text.size() > 6) return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The end of the bracket expression opening at pattern[open], or npos without one.
std::size_t BracketEnd(std::u32string_view pattern, std::size_t open) {
    std::size_t i = open + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
    if (i < pattern.size() && pattern[i] == ']') ++i;  // a "]" first is itself
    for (; i < pattern.size(); ++i)
        if (pattern[i] == ']') return i;
    return std::u32string_view::npos;
}

bool InBracket(std::u32string_view set, char32_t c) {
    bool negate = false;
    std::size_t i = 0;
    if (!set.empty() && (set[0] == '!' || set[0] == '^')) {
        negate = true;
        i = 1;
    }
    bool found = false;
    for (; i < set.size(); ++i) {
        if (i + 2 < set.size() && set[i + 1] == '-') {  // a range; a "-" last is itself
            if (set[i] <= c && c <= set[i + 2]) found = true;
            i += 2;
        } else if (set[i] == c) {
            found = true;
        }
    }
    return found != negate;
}

// Whether one pattern element at pattern[p] matches c; sets `next` past the element.
bool ElementMatches(std::u32string_view pattern, std::size_t p, char32_t c, std::size_t& next) {
    if (pattern[p] == '?') {
        next = p + 1;
        return true;
    }
    if (pattern[p] == '[') {
        const std::size_t end = BracketEnd(pattern, p);
        if (end != std::u32string_view::npos) {
            next = end + 1;
            return InBracket(pattern.substr(p + 1, end - p - 1), c);
        }
    }
    if (pattern[p] == '\\' && p + 1 < pattern.size()) {
        next = p + 2;
        return pattern[p + 1] == c;
    }
    next = p + 1;
    return pattern[p] == c;
}

}  // namespace

bool GlobMatches(std::u32string_view pattern, std::u32string_view text) {
    // The classic walk: on a mismatch, go back to the last "*" and let it take one more
    // character. Each "*" only ever moves forward, so the cost is at most pattern × text.
    std::size_t p = 0, t = 0;
    std::size_t starP = std::u32string_view::npos, starT = 0;
    while (t < text.size()) {
        std::size_t next = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && ElementMatches(pattern, p, text[t], next)) {
            p = next;
            ++t;
        } else if (starP != std::u32string_view::npos) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Selection ParseSelection(const std::string& text) {
    Selection s;
    const auto invalid = [&text](SelectionFault fault, const std::string& item = {}) {
        return UsageError(SelectionRefusal(text, fault, item));
    };
    if (text.compare(0, 5, "name:") == 0) {
        s.kind = Selection::Kind::Name;
        if (!Utf8ToUtf16(text.substr(5))) throw invalid(SelectionFault::NotUtf8);
        s.glob = CodePoints(text.substr(5));
        return s;
    }
    if (text.compare(0, 5, "unit:") == 0) {
        s.kind = Selection::Kind::Unit;
        std::string unit = text.substr(5);
        // The micro sign, which Shift-JIS lacks, and "u" name the strain unit μ too.
        if (unit == "\xC2\xB5" || unit == "u") unit = "\xCE\xBC";
        const std::optional<std::u16string> wide = Utf8ToUtf16(unit);
        if (!wide) throw invalid(SelectionFault::NotUtf8);
        std::optional<std::string> bytes = Utf16ToShiftJis(*wide);
        if (!bytes) throw invalid(SelectionFault::NotShiftJis);
        s.unit = std::move(*bytes);
        return s;
    }
    // Numbers and ranges, separated by commas.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = std::string_view(text).substr(start, comma - start);
        const std::size_t dash = item.find('-');
        const int first = ChannelNumber(item.substr(0, dash));
        const int last = dash == std::string_view::npos ? first : ChannelNumber(item.substr(dash + 1));
        if (first == 0 || last == 0) throw invalid(SelectionFault::NotASelection);
        if (last < first) throw invalid(SelectionFault::Reversed, std::string(item));
        s.ranges.emplace_back(first, last);
        if (comma == text.size()) break;
        start = comma + 1;
    }
    return s;
}

bool Selection::Selects(int number, std::string_view name, std::string_view unitBytes) const {
    switch (kind) {
    case Kind::Numbers:
        return std::any_of(ranges.begin(), ranges.end(),
                           [number](const auto& r) { return r.first <= number && number <= r.second; });
    case Kind::Name: return GlobMatches(glob, CodePoints(ShiftJisToUtf8(name)));
    case Kind::Unit: return unitBytes == unit;
    }
    return false;
}

int Selection::HighestNumber() const {
    int highest = 0;
    for (const auto& r : ranges) highest = std::max(highest, r.second);
    return highest;
}

}  // namespace quillon::cli
