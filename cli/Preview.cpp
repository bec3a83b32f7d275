// preview: each channel's first value and range over the first data rows, before and after
// the configuration's sign is applied.
#include "Cli.h"
#include "Commands.h"
#include "Document.h"
#include "Text.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

constexpr long kDefaultRows = 1000;

long RowsOption(const ParsedArguments& arguments) {
    const std::string* rows = arguments.Value("rows");
    if (!rows) return kDefaultRows;
    long long n = 0;  // wider than any count taken, also where long has 32 bits
    for (char c : *rows) {
        if (c < '0' || c > '9' || n > kMaxPreviewRows) {
            n = 0;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMaxPreviewRows) throw UsageError(RowsRefusal(*rows));
    return static_cast<long>(n);
}

}  // namespace

int RunPreview(const ParsedArguments& arguments) {
    const long maxRows = RowsOption(arguments);
    const Format format = FormatOption(arguments);
    StandardInputOnce({&arguments.positional[0], &arguments.positional[1]});
    const Input configInput = InputArgument(arguments.positional[0]);
    const Input dataInput = InputArgument(arguments.positional[1]);
    const fs::path& configPath = configInput.Path();
    const fs::path& dataPath = dataInput.Path();
    Document config;
    Doing(FileRole::ConfigFile, [&] { config.LoadConfigFile(configInput); });
    // The data file is read once (it may be a stream): its header and rows together.
    const Preview preview = Doing(FileRole::DataFile, [&] { return config.PreviewOn(dataInput, maxRows); });
    // Values shown under a configuration that does not fit would be another channel's: the
    // differences are told and the preview refused, unless asked to pair by number.
    const Fit& fit = preview.fit;
    const bool byNumber = !fit.Fits();
    if (byNumber) {
        std::string out = FitSummaryLine(Shown(dataPath), fit) + "\n";
        for (const FitDifference& d : fit.differences) out += "  " + FitDifferenceText(fit, d) + "\n";
        if (!arguments.Has("by-number")) {
            Warn(out + PreviewNotFitRefusal() + "\n");
            return kDiffers;
        }
        Warn(out + PreviewByNumberCliNote() + "\n");
    }
    const int channels = config.ChannelCount();
    // Each row is named as the data file names the channel at its number.
    auto named = [&](const ChannelPreview& c) -> ChannelName {
        const auto i = static_cast<std::size_t>(c.number - 1);
        return i < fit.data.size() ? fit.data[i] : fit.config[i];
    };

    TextTable table;
    table.header = PreviewColumnTitles();
    table.rightAligned = {true, false, false, false, true, true, true, true, true, true, true};
    std::string json = "{" + JsonPath("config", configPath) + ", " + JsonPath("data", dataPath) +
                       ", \"row_count\": " + std::to_string(preview.rowsRead) +
                       ", \"byte_limit_reached\": " + (preview.byteLimitReached ? "true" : "false") +
                       ", \"paired_by_number\": " + (byNumber ? "true" : "false") +
                       ", \"channel_count\": " + std::to_string(channels) +
                       ", \"data_channel_count\": " + std::to_string(preview.dataChannels) + ", \"channels\": [";
    // A value as a JSON number (null where it is not one) and, beside it, its text as the
    // data file has it.
    const auto jsonValue = [](const char* key, const std::optional<std::string>& v) {
        return "\"" + std::string(key) + "\": " + (v ? JsonNumber(*v) : std::string("null")) + ", \"" + key +
               "_text\": " + (v ? JsonString(ShiftJisToUtf8(*v)) : std::string("null"));
    };
    for (const ChannelPreview& c : preview.channels) {
        table.rows.push_back({std::to_string(c.number), MarkText(c.convert), ShiftJisToUtf8(named(c).name),
                              ShiftJisToUtf8(named(c).unit), ShiftJisToUtf8(c.first.value_or("")), c.min.value_or(""),
                              c.max.value_or(""), ShiftJisToUtf8(c.firstAfter.value_or("")), c.minAfter.value_or(""),
                              c.maxAfter.value_or(""), std::to_string(c.nonNumeric)});
        json += c.number > 1 ? ",\n  " : "\n  ";
        json += "{\"number\": " + std::to_string(c.number) + ", \"mark\": " + JsonMark(c.convert) +
                ", \"name\": " + JsonString(ShiftJisToUtf8(named(c).name)) + ", \"name_sjis\": \"" +
                Hex(named(c).name) + "\", \"unit\": " + JsonString(ShiftJisToUtf8(named(c).unit)) +
                ", \"unit_sjis\": \"" + Hex(named(c).unit) + "\", " + jsonValue("first", c.first) + ", " +
                jsonValue("min", c.min) + ", " + jsonValue("max", c.max) + ", " +
                jsonValue("first_after", c.firstAfter) + ", " + jsonValue("min_after", c.minAfter) + ", " +
                jsonValue("max_after", c.maxAfter) + ", \"non_numeric_count\": " + std::to_string(c.nonNumeric) + "}";
    }
    if (format == Format::Json) {
        Print(json + (channels ? "\n]}\n" : "]}\n"));
    } else if (format == Format::Tsv) {
        Print(TabSeparated(table));
    } else {
        Print(AlignedText(table) + PreviewRowsLine(preview.rowsRead, preview.byteLimitReached) + "\n");
    }
    return 0;
}

}  // namespace quillon::cli
