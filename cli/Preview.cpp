// preview: each channel's first value and range over the first data rows, before and after
// the configuration's sign is applied.
#include <cstdlib>
#include <optional>
#include <vector>

#include "Commands.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "FileError.h"
#include "MyStr.h"
#include "Text.h"
#include "TextReader.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

// Reading stops once this much of the data file has been taken, whatever --rows says:
// the reader takes the file in blocks of at most 64 KiB, so a preview reads at most this
// and one block more.
constexpr std::uintmax_t kMaxPreviewBytes = 16 * 1024 * 1024;
constexpr int kDefaultRows = 1000;
constexpr long kMaxRows = 1000000000;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A decimal number as a measurement system writes one: a sign, digits with a point, an
// exponent. Nothing else counts (no "inf", "nan" or hexadecimal), so that what is not a
// number is shown as it stands.
std::optional<double> Number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

// The text of a number with its sign inverted; zero stays as it is.
std::string Negated(std::string_view text) {
    const std::optional<double> value = Number(text);
    if (!value || *value == 0) return std::string(text);
    if (text[0] == '-') return std::string(text.substr(1));
    if (text[0] == '+') return "-" + std::string(text.substr(1));
    return "-" + std::string(text);
}

struct Column {
    std::optional<std::string> first;  // the first row's field, number or not
    std::optional<std::string> min, max;
    double minValue = 0, maxValue = 0;
    long nonNumeric = 0;

    void Add(std::string_view field) {
        const std::string_view text = Trimmed(field);
        if (!first) first = std::string(Number(text) ? text : field);
        const std::optional<double> value = Number(text);
        if (!value) {
            ++nonNumeric;
            return;
        }
        if (!min || *value < minValue) min = std::string(text), minValue = *value;
        if (!max || *value > maxValue) max = std::string(text), maxValue = *value;
    }
};

long RowsOption(const ParsedArguments& arguments) {
    const std::string* rows = arguments.Value("rows");
    if (!rows) return kDefaultRows;
    long long n = 0;  // wider than any count taken, also where long has 32 bits
    for (char c : *rows) {
        if (c < '0' || c > '9' || n > kMaxRows) {
            n = 0;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMaxRows) throw UsageError("--rows には 1 から 1000000000 までの行数を指定してください: " + *rows);
    return static_cast<long>(n);
}

}  // namespace

int RunPreview(const ParsedArguments& arguments) {
    const long maxRows = RowsOption(arguments);
    const Format format = FormatOption(arguments);
    const fs::path configPath = PathArgument(arguments.positional[0]);
    const fs::path dataPath = PathArgument(arguments.positional[1]);
    const ConfigFile config = Doing(FileRole::ConfigFile, [&] { return ReadConfigFile(configPath); });
    const std::size_t channels = config.entries.size();

    std::vector<Column> columns(channels);
    long rows = 0;
    bool bounded = false;
    int dataChannels = 0;
    Doing(FileRole::DataFile, [&] {
        // The header as a new table reads it (the same checks), then the rows after it.
        dataChannels = ReadDataHeader(dataPath).channelCount;
        TextReader reader(dataPath, kMaxDataLineBytes);
        std::string line;
        for (int i = 0; i < 4; ++i)
            if (!reader.ReadLine(line)) throw FileError(FileError::Kind::NotEnoughLines, dataPath.u8string());
        std::vector<std::string> fields;
        while (rows < maxRows) {
            if (reader.BytesTaken() >= kMaxPreviewBytes && reader.BytesTaken() < reader.Size()) {
                bounded = true;
                break;
            }
            if (!reader.ReadLine(line)) break;
            fields.assign(channels, std::string());
            SplitFields(line, fields);
            for (std::size_t c = 0; c < channels; ++c) columns[c].Add(fields[c]);
            ++rows;
        }
    });
    if (static_cast<std::size_t>(dataChannels) != channels)
        Warn("構成のチャンネル数 (" + std::to_string(channels) + ") とデータのチャンネル数 (" +
             std::to_string(dataChannels) + ") が違います。「quillon-cli check」で確かめてください。\n");

    TextTable table;
    table.header = {"CH",   "符号",           "計測点",       "単位",         "先頭値",  "最小",
                    "最大", "変換後の先頭値", "変換後の最小", "変換後の最大", "数値以外"};
    table.rightAligned = {true, false, false, false, true, true, true, true, true, true, true};
    std::string json = "{\"config\": " + JsonString(Shown(configPath)) + ", \"data\": " + JsonString(Shown(dataPath)) +
                       ", \"rows_read\": " + std::to_string(rows) +
                       ", \"byte_limit_reached\": " + (bounded ? "true" : "false") + ", \"channels\": [";
    const auto jsonValue = [](const std::optional<std::string>& v) {
        return v ? JsonString(FromShiftJis(*v)) : std::string("null");
    };
    for (std::size_t c = 0; c < channels; ++c) {
        const ConfigEntry& e = config.entries[c];
        const Column& col = columns[c];
        const bool convert = !e.keep;
        const auto after = [convert](const std::optional<std::string>& v) -> std::optional<std::string> {
            if (!v || !convert) return v;
            return Negated(*v);
        };
        const std::optional<std::string> firstAfter = after(col.first);
        // Inverting the sign turns the maximum into the minimum.
        const std::optional<std::string> minAfter = convert ? after(col.max) : col.min;
        const std::optional<std::string> maxAfter = convert ? after(col.min) : col.max;
        table.rows.push_back({std::to_string(c + 1), convert ? "●" : "○", FromShiftJis(e.name), FromShiftJis(e.unit),
                              FromShiftJis(col.first.value_or("")), col.min.value_or(""), col.max.value_or(""),
                              FromShiftJis(firstAfter.value_or("")), minAfter.value_or(""), maxAfter.value_or(""),
                              std::to_string(col.nonNumeric)});
        json += c ? ",\n  " : "\n  ";
        json += "{\"number\": " + std::to_string(c + 1) + ", \"convert\": " + (convert ? "true" : "false") +
                ", \"name\": " + JsonString(FromShiftJis(e.name)) + ", \"name_sjis\": \"" + Hex(e.name) +
                "\", \"unit\": " + JsonString(FromShiftJis(e.unit)) + ", \"unit_sjis\": \"" + Hex(e.unit) +
                "\", \"first\": " + jsonValue(col.first) + ", \"min\": " + jsonValue(col.min) +
                ", \"max\": " + jsonValue(col.max) + ", \"first_after\": " + jsonValue(firstAfter) +
                ", \"min_after\": " + jsonValue(minAfter) + ", \"max_after\": " + jsonValue(maxAfter) +
                ", \"non_numeric\": " + std::to_string(col.nonNumeric) + "}";
    }
    if (format == Format::Json) {
        Print(json + (channels ? "\n]}\n" : "]}\n"));
    } else if (format == Format::Tsv) {
        Print(TabSeparated(table));
    } else {
        Print(AlignedText(table) + "データ行 " + std::to_string(rows) + " 行を読みました" +
              (bounded ? "（16 MiB に達したため、そこで読むのをやめました）" : "") + "。\n");
    }
    return 0;
}

}  // namespace quillon::cli
