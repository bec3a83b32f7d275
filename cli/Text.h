// Texts as the command line shows them: tables aligned for a terminal or separated by
// tabs, JSON strings, hexadecimal bytes. Shift-JIS decoding (ShiftJisToUtf8) and control
// characters made visible (Visible) come from the text conversion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ShiftJisText.h"
#include "Unicode.h"

namespace quillon::cli {

// The bytes as upper-case hexadecimal digits, two per byte: "8C76".
std::string Hex(std::string_view bytes);
void AppendHex(std::string& out, std::string_view bytes);  // the same, appended

// A JSON string, quotes included: '"', '\' and control characters escaped, everything
// else as UTF-8.
std::string JsonString(std::string_view utf8);
void AppendJsonString(std::string& out, std::string_view utf8);  // the same, appended

// A number as a data file writes one (a sign, digits with a point, an exponent: "+3",
// ".5", "007", "1.") in JSON's form ("3", "0.5", "7", "1"), or "null" for any other text.
std::string JsonNumber(std::string_view text);

// The columns a text takes on a terminal: 2 for East Asian wide and full-width
// characters, 0 for combining marks, 1 for anything else.
int TerminalColumns(std::string_view utf8);

struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> rightAligned;  // per column; missing entries are left-aligned
};

// For a terminal: columns aligned, two spaces apart, control characters as "\xNN".
std::string AlignedText(const TextTable& table);
// For scripts: the header line and one line per row, fields separated by tabs, with "\\",
// "\t" and "\xNN" for a backslash, a tab and other control characters.
std::string TabSeparated(const TextTable& table);

}  // namespace quillon::cli
