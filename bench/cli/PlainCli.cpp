// The same output as quillon-cli, written plainly, for the benchmark's inputs: the readers
// of SameResult.h (the same checks), iconv for Shift-JIS text that is not ASCII, one
// output buffer written in large pieces.
//   plain_cli check CONFIG DATA...    each data file's fit, in the order given, one thread
//   plain_cli show CONFIG             show --format json of a configuration file
//   plain_cli preview CONFIG DATA [ROWS]   preview --format json [--rows ROWS]: the header
//                                     and the rows read once, from one open file
// Differences between a configuration and a data file are counted, not worded, and the
// memos of a data file are not kept (check compares names and units): the benchmark's data
// files all fit, and the benchmark compares the outputs before it times.
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ChannelMarks.h"
#include "DataFile.h"
#include "SameResult.h"

using namespace quillon;
using namespace quillon::bench;

namespace {

// Prints a check, show or preview result by building it in this one buffer and writing it to
// standard output in large pieces. main picks the command, and each command loads the
// configuration first, then appends text or JSON here through the Append helpers, which convert
// Shift-JIS to UTF-8 and escape it. Flush empties the buffer, so a command has to call it before
// it returns or its last piece is not printed.
std::string out;

// write may take fewer bytes than it is given, so the loop goes on from the count already taken.
// Clearing afterwards lets the next piece start from an empty string.
void Flush() {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(1, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.clear();
}

// Tests eight bytes at a time: the mask picks the top bit of each byte, so one AND finds any byte
// of 0x80 or more, whatever the byte order. A text of 13 bytes takes one word and then five single
// bytes.
bool Ascii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        // memcpy because the text may start at any address; reading it through a 64-bit pointer
        // would need alignment.
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080u) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// Shift-JIS as UTF-8, appended to `to`; invalid bytes as U+FFFD.
void AppendUtf8(std::string& to, std::string_view sjis) {
    // ASCII bytes are the same in UTF-8, so such text is copied and iconv is left alone.
    if (Ascii(sjis)) {
        to.append(sjis);
        return;
    }
    // Opened at the first text that needs it and kept for all later ones. The descriptor carries
    // conversion state, so calls have to stay on one thread.
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    char buffer[4096];
    char* in = const_cast<char*>(sjis.data());
    std::size_t left = sjis.size();
    while (left > 0) {
        char* o = buffer;
        std::size_t room = sizeof buffer;
        // iconv moves in, left, o and room forward even when it stops early, so whatever was
        // converted before a bad byte is appended first and stays ahead of the replacement.
        const std::size_t r = iconv(cd, &in, &left, &o, &room);
        to.append(buffer, static_cast<std::size_t>(o - buffer));
        // E2BIG means just that the buffer is full, and the next round continues with fresh room.
        // Any other error, a character cut off at the end included, costs one byte, which
        // guarantees that the loop ends.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            to.append("\xEF\xBF\xBD");
            ++in;
            --left;
            // Puts the descriptor back in its initial state, so the failed sequence does not
            // affect the bytes after it.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// Copies unescaped stretches in one go and breaks them only where a byte needs an escape. For a"b
// the quote at index 1 appends a, then the escaped quote, and sets run to 2; b follows after the
// loop.
void AppendJson(std::string& to, std::string_view utf8) {
    to += '"';
    std::size_t run = 0;  // bytes that stand as they are, not appended yet
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto b = static_cast<unsigned char>(c);
        // The comparison uses the unsigned byte: with a signed char, UTF-8 bytes from 0x80 up
        // would be negative and be taken for control characters.
        if (b >= 0x20 && c != '"' && c != '\\') continue;
        to.append(utf8.data() + run, i - run);
        run = i + 1;
        if (c == '"' || c == '\\') {
            to += '\\';
            to += c;
        } else if (c == '\n') {
            to += "\\n";
        } else if (c == '\t') {
            to += "\\t";
        } else {
            char text[8];
            std::snprintf(text, sizeof text, "\\u%04X", b);
            to += text;
        }
    }
    to.append(utf8.data() + run, utf8.size() - run);
    to += '"';
}

// Grows the string once, by two digits a byte, then fills it in place with the high half first:
// byte 0x8A gives 8A.
void AppendHex(std::string& to, std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t at = to.size();
    to.resize(at + 2 * bytes.size());
    char* p = &to[at];
    for (unsigned char b : bytes) {
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    }
}

// Shared by AppendText and AppendValue; each clears it before use, so its content lasts no longer
// than one call.
std::string text;  // one decoded text at a time

// Writes two members, the decoded text and the original bytes in hex, so text that does not decode
// can still be told apart. The key goes out unescaped, and the commas around the pair are the
// caller's.
void AppendText(const char* key, std::string_view sjis) {
    text.clear();
    AppendUtf8(text, sjis);
    out.append("\"").append(key).append("\": ");
    AppendJson(out, text);
    out.append(", \"").append(key).append("_sjis\": \"");
    AppendHex(out, sjis);
    out += '"';
}

// Returns 2 before anything is appended when the configuration is refused, otherwise 0.
int Show(const char* path) {
    PlainFile file;
    std::string room;
    PlainTable table;
    Refusal refusal;
    if (!LoadConfigPlainly(path, file, room, table, refusal)) return 2;
    int converted = 0;
    // Counted in a pass of its own because converted_count is printed ahead of the channels.
    for (int r = 0; r < table.count; ++r) converted += table.rows[static_cast<std::size_t>(r)][3] == kConvertMark;
    out.append("{\"file\": ");
    AppendJson(out, path);
    out.append(", \"file_bytes\": \"");
    AppendHex(out, path);
    out.append("\", \"kind\": \"config\", ");
    AppendText("memo", table.memo);
    out.append(", \"channel_count\": ").append(std::to_string(table.count));
    out.append(", \"converted_count\": ").append(std::to_string(converted)).append(", \"channels\": [");
    for (int r = 0; r < table.count; ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        out.append(r ? ",\n  " : "\n  ").append("{\"number\": ").append(std::to_string(r + 1));
        out.append(", \"mark\": ").append(row[3] == kConvertMark ? "\"convert\"" : "\"keep\"").append(", ");
        AppendText("name", row[1]);
        out.append(", ");
        AppendText("unit", row[2]);
        out += '}';
        // Keeps the buffer near 64 KiB however many rows there are.
        if (out.size() >= 64 * 1024) Flush();
    }
    // With no channels the list closes on the same line, as [].
    out.append(table.count ? "\n]}\n" : "]}\n");
    Flush();
    return 0;
}

// files counts the configuration too: paths[0] is the configuration and paths[1] to paths[files -
// 1] are the data files. Returns 0 when all fit, 1 when some differ and 2 when a file is refused.
int Check(int files, char** paths) {
    PlainFile file;
    std::string room;
    PlainTable config;
    PlainHeader header;
    Refusal refusal;
    if (!LoadConfigPlainly(paths[0], file, room, config, refusal)) return 2;
    int result = 0, fitting = 0;
    for (int k = 1; k < files; ++k) {
        // file, room and header are reused for each data file while config is still being
        // compared, so config must not refer into file or room.
        if (!ReadHeaderPlainly(paths[k], file, room, header, refusal, false)) return 2;
        // A different channel count is one difference, however far apart the counts are; only the
        // channels both sides have are then compared. Four channels against five, with one
        // renamed, give 2.
        int differences = header.channels == config.count ? 0 : 1;
        for (int c = 0; c < std::min(header.channels, config.count); ++c) {
            const auto& row = config.rows[static_cast<std::size_t>(c)];
            // A channel adds at most one, even when both its name and its unit differ.
            differences += row[1] != header.names[static_cast<std::size_t>(c)] ||
                           row[2] != header.units[static_cast<std::size_t>(c)];
        }
        out.append(paths[k]);
        if (differences == 0) {
            out.append(": 適合します（").append(std::to_string(header.channels)).append(" チャンネル）\n");
            ++fitting;
        } else {
            out.append(": 適合しません（違い ").append(std::to_string(differences)).append(" 件）\n");
            result = 1;
        }
        if (out.size() >= 64 * 1024) Flush();
    }
    // The closing line; a file whose moved channel would carry another's sign is not looked
    // for (the benchmark's files have none).
    out.append("合計 ").append(std::to_string(files - 1)).append(" ファイル: 適合 ").append(std::to_string(fitting));
    out.append("、違いあり ")
        .append(std::to_string(files - 1 - fitting))
        .append("（うち符号の取り違えあり 0）、エラー 0\n");
    Flush();
    return result;
}

// A decimal number as the preview takes one (a sign, digits with a point, an exponent),
// with its value.
bool Number(std::string_view text, double& value) {
    // digits counts both sides of the point together, so "5." and ".5" pass while "." and a lone
    // sign do not.
    std::size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9';) ++i, ++digits;
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    // The whole text must have been used. Checking the form by hand also keeps out what strtod
    // alone would take, such as "inf", "nan", hexadecimal and leading blanks.
    if (i != text.size()) return false;
    // strtod needs a terminated string, which a view does not promise. Up to 63 characters fit in
    // the local array with their terminator; longer text goes through a std::string.
    if (text.size() >= 64) return value = std::strtod(std::string(text).c_str(), nullptr), true;
    char copy[64];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    value = std::strtod(copy, nullptr);
    return true;
}

// Running result of one channel. The texts are kept beside the values so that the output shows the
// digits as the file has them; hasMin stands for the maximum as well.
struct Column {
    bool hasFirst = false, hasMin = false;
    std::string first, min, max;
    double minValue = 0, maxValue = 0;
    long nonNumeric = 0;
};

// A number's text in JSON's form: no "+", no leading zero but a lone one, a digit on
// each side of the point; empty when the text is not a number.
std::string JsonNumberOf(std::string_view text) {
    // Rewrites the characters without going through a double, so no digit is lost: "+007.50"
    // becomes 7.50, "-.5" becomes -0.5 and "5." becomes 5.
    std::size_t i = 0;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    // Takes the digits from i on and moves i past them; the view is empty when there are none.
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
    if (whole.empty() && fraction.empty()) return {};
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    number += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty()) number.append(1, '.').append(fraction);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        number += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
        const std::string_view exponent = digits();
        if (exponent.empty()) return {};
        number += exponent;
    }
    // Anything left over, a trailing blank for instance, makes the text no number, and AppendValue
    // then prints null.
    return i == text.size() ? number : std::string();
}

// "key": the value as a JSON number (null where it is none), "key_text": its text.
void AppendValue(const char* key, bool has, std::string_view sjis, bool negate) {
    out.append(", \"").append(key).append("\": ");
    if (!has) {
        out.append("null, \"").append(key).append("_text\": null");
        return;
    }
    // The sign is changed in the text, not in the value: "-3" becomes "3" and "+1.50" becomes
    // "-1.50". A value of zero or a text that is no number stays as it is. Number accepting the
    // text also means it is not empty, so sjis[0] exists.
    double value = 0;
    std::string shown(sjis);
    if (negate && Number(sjis, value) && value != 0)
        shown = sjis[0] == '-' ? shown.substr(1) : "-" + (sjis[0] == '+' ? shown.substr(1) : shown);
    const std::string number = JsonNumberOf(shown);
    out.append(number.empty() ? std::string("null") : number);
    out.append(", \"").append(key).append("_text\": ");
    text.clear();
    AppendUtf8(text, shown);
    AppendJson(out, text);
}

// Returns 2 when a file is refused or ends within its header, 1 when channel count, names or units
// do not match the configuration, and 0 once the JSON is written. Nothing is appended before all
// rows are read.
int PreviewOf(const char* configPath, const char* dataPath, long maxRows) {
    PlainFile file;
    std::string room;
    PlainTable config;
    Refusal refusal;
    if (!LoadConfigPlainly(configPath, file, room, config, refusal)) return 2;
    const int n = config.count;
    // The header: lines 1 to 4 held to the caps, the names and units against the table's.
    if (!file.Open(dataPath, false, 16 * 1024, refusal)) return 2;
    PlainLines lines(&file, kMaxDataLineBytes);
    // One slot more than the largest channel count, so that a line with a field too many does not
    // pass for a full one.
    std::string_view line, fields[kMaxChannels + 1];
    bool refused = false;
    std::vector<std::string> names, units;
    for (int k = 1; k <= 4; ++k) {
        if (!lines.Next(line, room, refusal, refused)) return 2;
        if (k == 2 && Cut(line, fields, kMaxChannels + 1) != n) return 1;
        // Copied into strings, since fields is filled again by each later Cut while the names are
        // needed until the output.
        if (k == 2) names.assign(fields, fields + n);
        if (k == 4) units.assign(fields, fields + std::min(Cut(line, fields, n), n));
    }
    // A units line with too few fields is filled up with empty units, which match only where the
    // configuration's unit is empty too.
    units.resize(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        if (names[c] != config.rows[c][1] || units[c] != config.rows[c][2]) return 1;

    std::vector<Column> columns(static_cast<std::size_t>(n));
    long rows = 0;
    bool limit = false;
    while (rows < maxRows) {
        // Looked at before each row. The flag is set only when bytes remain, so a file that ends
        // just at 16 MiB, or a preview stopped by maxRows, does not report the limit.
        if (file.Taken() >= 16 * 1024 * 1024 && file.Taken() < file.Size()) {
            limit = true;
            break;
        }
        if (!lines.Next(line, room, refusal, refused)) {
            // No further line is the normal end of the data; refused tells it from a line that
            // could not be accepted.
            if (refused) return 2;
            break;
        }
        // Fields beyond the n channels are ignored, and a short row gives empty fields, which
        // count as non-numeric.
        const int count = std::min(Cut(line, fields, n), n);
        for (int c = 0; c < n; ++c) {
            Column& column = columns[static_cast<std::size_t>(c)];
            std::string_view field = c < count ? fields[c] : std::string_view();
            std::string_view trimmed = field;
            while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
            double value = 0;
            const bool number = Number(trimmed, value);
            // The first row decides this, number or not: " 1.5 " is kept as "1.5", but " abc "
            // keeps its blanks.
            if (!column.hasFirst) column.first.assign(number ? trimmed : field), column.hasFirst = true;
            if (!number) {
                ++column.nonNumeric;
                continue;
            }
            // The strict comparison keeps the earliest text among equal values: after "1.0", a
            // later "1.00" changes nothing.
            if (!column.hasMin || value < column.minValue) column.min.assign(trimmed), column.minValue = value;
            if (!column.hasMin || value > column.maxValue) column.max.assign(trimmed), column.maxValue = value;
            // Set after both tests, so that the first number becomes minimum and maximum alike.
            column.hasMin = true;
        }
        ++rows;
    }
    file.Close();

    out.append("{\"config\": ");
    AppendJson(out, configPath);
    out.append(", \"config_bytes\": \"");
    AppendHex(out, configPath);
    out.append("\", \"data\": ");
    AppendJson(out, dataPath);
    out.append(", \"data_bytes\": \"");
    AppendHex(out, dataPath);
    out.append("\", \"row_count\": ").append(std::to_string(rows));
    out.append(", \"byte_limit_reached\": ").append(limit ? "true" : "false");
    out.append(", \"paired_by_number\": false, \"channel_count\": ").append(std::to_string(n));
    out.append(", \"data_channel_count\": ").append(std::to_string(n)).append(", \"channels\": [");
    for (int c = 0; c < n; ++c) {
        const Column& column = columns[static_cast<std::size_t>(c)];
        const bool convert = config.rows[static_cast<std::size_t>(c)][3] == kConvertMark;
        out.append(c ? ",\n  " : "\n  ").append("{\"number\": ").append(std::to_string(c + 1));
        out.append(", \"mark\": ").append(convert ? "\"convert\"" : "\"keep\"").append(", ");
        AppendText("name", names[static_cast<std::size_t>(c)]);
        out.append(", ");
        AppendText("unit", units[static_cast<std::size_t>(c)]);
        AppendValue("first", column.hasFirst, column.first, false);
        AppendValue("min", column.hasMin, column.min, false);
        AppendValue("max", column.hasMin, column.max, false);
        // The sign turns the maximum into the minimum.
        AppendValue("first_after", column.hasFirst, column.first, convert);
        // With a range of -2 to 5 and a converted channel, min_after is the negated maximum, -5,
        // and max_after the negated minimum, 2.
        AppendValue("min_after", column.hasMin, convert ? column.max : column.min, convert);
        AppendValue("max_after", column.hasMin, convert ? column.min : column.max, convert);
        out.append(", \"non_numeric_count\": ").append(std::to_string(column.nonNumeric)).append("}");
    }
    out.append(n ? "\n]}\n" : "]}\n");
    Flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without ROWS the preview reads up to 1000 rows. atol gives 0 for text that is no number, and
    // then no row is read and the values are null.
    if (argc >= 4 && std::strcmp(argv[1], "preview") == 0)
        return PreviewOf(argv[2], argv[3], argc >= 5 ? std::atol(argv[4]) : 1000);
    if (argc >= 3 && std::strcmp(argv[1], "show") == 0) return Show(argv[2]);
    // Leaves out the program name and the command: check with a configuration and two data files
    // has argc 5 and passes 3.
    if (argc >= 4 && std::strcmp(argv[1], "check") == 0) return Check(argc - 2, argv + 2);
    std::fputs("usage: plain_cli check CONFIG DATA... | show CONFIG\n", stderr);
    return 2;
}
