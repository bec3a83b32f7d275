// Which channels an option such as --convert or --keep names:
//   1,3,7-12      channel numbers and ranges
//   name:GLOB     the point name, decoded from Shift-JIS, matches GLOB (* ? [...])
//   unit:UNIT     the unit is exactly UNIT; "μ" (U+03BC), "µ" (U+00B5) and "u" all name
//                 the strain unit
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::cli {

struct Selection {
    enum class Kind { Numbers, Name, Unit };
    Kind kind = Kind::Numbers;
    std::vector<std::pair<int, int>> ranges;  // Numbers: first and last, both included
    std::u32string glob;                      // Name
    std::string unit;                         // Unit: Shift-JIS bytes

    // Whether channel `number` with these Shift-JIS name and unit bytes is selected.
    bool Selects(int number, std::string_view name, std::string_view unit) const;
    // The highest channel number a Numbers selection names; 0 for the others.
    int HighestNumber() const;
};

// Parses a selection given as UTF-8. Throws UsageError when it is not valid.
Selection ParseSelection(const std::string& text);

// Whether `text` matches `pattern` whole: "*" any run of characters, "?" one character,
// "[...]" one of a set ("a-z" ranges, "!" or "^" first to negate, "]" first to include
// itself), "\" takes the next character as it is. A "[" without its "]" is itself.
bool GlobMatches(std::u32string_view pattern, std::u32string_view text);

}  // namespace quillon::cli
