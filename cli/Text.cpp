/*
 * Turns UTF-8 text and raw bytes into the forms the commands print. Text is taken code point by
 * code point, so that escaping and column counting do not split a multi-byte character. Hex and
 * JsonString wrap the Append functions, which write onto the caller's string. AlignedText and
 * TabSeparated take the same TextTable, but the first pads its cells by terminal columns while the
 * second escapes them so that a script can tell the fields apart.
 */
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "ShiftJisText.h"
#include "Unicode.h"

namespace quillon::cli {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// Two digits are enough because TsvField passes only what IsControl accepts, at most 0x7F: 0x1B
// gives \x1B, four characters and a null.
std::string ControlEscape(char32_t c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
    return text;
}

int Width(char32_t c) {
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) return 0;
    // The full-width range stops at U+FF60, so half-width katakana, from U+FF61 on, count one
    // column.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

namespace {

// The backslash is doubled so that a backslash followed by a "t" comes out as \\t and stays
// distinct from a real tab. A line feed becomes \x0A, which keeps a row on one line.
std::string TsvField(const std::string& text) {
    std::string out;
    for (char32_t c : CodePoints(text)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (IsControl(c))
            out += ControlEscape(c);
        else
            AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

void AppendHex(std::string& out, std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::size_t i = out.size();
    out.resize(i + 2 * bytes.size());
    // Unsigned, or a byte such as 0x8C could shift to a negative index; here it gives 8 and C.
    for (unsigned char b : bytes) {
        out[i++] = digits[b >> 4];
        out[i++] = digits[b & 15];
    }
}

std::string Hex(std::string_view bytes) {
    std::string out;
    AppendHex(out, bytes);
    return out;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    // Printable ASCII without a quote or a backslash stands as it is.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; })) {
        // Bytes of 0x80 and above fail the test whether char is signed (negative) or not (past
        // 0x7F), so only ASCII is copied undecoded. An empty text passes and gives two quotes.
        out.append(1, '"').append(utf8).append(1, '"');
        return;
    }
    out += '"';
    for (char32_t c : CodePoints(utf8)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char text[8];
            std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
            out += text;
        } else {
            AppendUtf8(out, c);
        }
    }
    out += '"';
}

std::string JsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

// Reads left to right through `i`, which `digits` advances. "-.50e+3" gives a minus, an empty
// whole part written as 0, the fraction 50 and the exponent +3: "-0.50e+3". Text left over at the
// end, even a space, makes it "null".
std::string JsonNumber(std::string_view text) {
    std::size_t i = 0;
    std::string out;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
    }
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return text.substr(from, i - from);
    };
    std::string_view whole = digits(), fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole.empty() && fraction.empty()) return "null";
    // JSON allows no leading zero but a lone one, no "+", no point without digits after it.
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    out += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty()) out.append(1, '.').append(fraction);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
        const std::string_view exponent = digits();
        if (exponent.empty()) return "null";
        out += exponent;
    }
    return i == text.size() ? out : "null";
}

int TerminalColumns(std::string_view utf8) {
    int columns = 0;
    for (char32_t c : CodePoints(utf8)) columns += Width(c);
    return columns;
}

std::string AlignedText(const TextTable& table) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> header;
    // Made visible before measuring, since an escape takes more columns than the character it
    // replaces.
    for (const std::string& cell : table.header) header.push_back(Visible(cell));
    lines.push_back(std::move(header));
    for (const auto& row : table.rows) {
        std::vector<std::string> shown;
        for (const std::string& cell : row) shown.push_back(Visible(cell));
        lines.push_back(std::move(shown));
    }
    // The header fixes the number of columns: cells past it are neither measured nor printed.
    std::vector<int> widths(table.header.size(), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], TerminalColumns(line[c]));
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size() && c < widths.size(); ++c) {
            // Not negative, as the width is the column's largest. It counts columns, not bytes: in
            // a column 4 wide, one kanji takes 2 and gets 2 spaces.
            const std::string pad(static_cast<std::size_t>(widths[c] - TerminalColumns(line[c])), ' ');
            const bool right = c < table.rightAligned.size() && table.rightAligned[c];
            if (c > 0) text += "  ";
            text += right ? pad + line[c] : line[c] + pad;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    return out;
}

std::string TabSeparated(const TextTable& table) {
    std::string out;
    // Unlike AlignedText, this writes the cells past the header too, and an empty cell keeps its
    // tab so that later fields stay in position.
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) out += (c ? "\t" : "") + TsvField(cells[c]);
        out += "\n";
    };
    line(table.header);
    for (const auto& row : table.rows) line(row);
    return out;
}

}  // namespace quillon::cli
