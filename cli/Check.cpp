// check: whether a configuration file still fits data files, channel by channel.
#include <optional>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "Document.h"
#include "Text.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

const char* KindName(FitDifference::Kind kind) {
    switch (kind) {
    case FitDifference::Kind::Count: return "count";
    case FitDifference::Kind::Renamed: return "renamed";
    case FitDifference::Kind::UnitChanged: return "unit";
    case FitDifference::Kind::Moved: return "moved";
    case FitDifference::Kind::Missing: return "missing";
    case FitDifference::Kind::Extra: return "extra";
    }
    return "";
}

std::string JsonChannel(const ChannelName& c) {
    return "{\"name\": " + JsonString(ShiftJisToUtf8(c.name)) + ", \"name_sjis\": \"" + Hex(c.name) +
           "\", \"unit\": " + JsonString(ShiftJisToUtf8(c.unit)) + ", \"unit_sjis\": \"" + Hex(c.unit) + "\"}";
}

std::string JsonDifference(const Fit& fit, const FitDifference& d) {
    std::string out = std::string("{\"kind\": \"") + KindName(d.kind) + "\"";
    if (d.configNumber)
        out += ", \"channel\": " + std::to_string(d.configNumber) +
               ", \"config\": " + JsonChannel(fit.config[d.configNumber - 1]);
    if (d.dataNumber)
        out += ", \"data_channel\": " + std::to_string(d.dataNumber) +
               ", \"data\": " + JsonChannel(fit.data[d.dataNumber - 1]);
    return out + ", \"text\": " + JsonString(FitDifferenceText(fit, d)) + "}";
}

}  // namespace

int RunCheck(const ParsedArguments& arguments) {
    const Format format = FormatOption(arguments);
    if (format == Format::Tsv) throw UsageError(CheckFormatRefusal());
    std::vector<fs::path> paths;
    for (const std::string& argument : arguments.positional) paths.push_back(PathArgument(argument));

    const fs::path& configPath = paths[0];
    Document config;
    Doing(FileRole::ConfigFile, [&] { config.LoadConfigFile(configPath); });

    int result = kSuccess;
    std::string json = "{" + JsonPath("config", configPath) + ", \"files\": [";
    for (std::size_t k = 1; k < paths.size(); ++k) {
        const std::string shown = Shown(paths[k]);
        json += k > 1 ? ",\n  " : "\n  ";
        json += "{" + JsonPath("file", paths[k]);
        std::optional<Fit> fit;
        std::string error;
        try {
            fit = config.CheckAgainst(paths[k]);
        } catch (...) {
            error = MessageFor(std::current_exception(), FileRole::DataFile);
        }
        if (!fit) {
            result = kFailure;
            if (format == Format::Json) {
                json += ", \"error\": " + JsonString(error) + "}";
            } else {
                Print(CheckErrorLine(shown) + "\n");
                Warn(error + "\n");
            }
            continue;
        }
        const std::vector<FitDifference>& differences = fit->differences;
        if (!differences.empty() && result == kSuccess) result = kDiffers;
        if (format == Format::Json) {
            json += ", \"fits\": " + std::string(differences.empty() ? "true" : "false") +
                    ", \"config_channels\": " + std::to_string(fit->config.size()) +
                    ", \"data_channels\": " + std::to_string(fit->data.size()) + ", \"differences\": [";
            for (std::size_t i = 0; i < differences.size(); ++i)
                json += (i ? ",\n    " : "\n    ") + JsonDifference(*fit, differences[i]);
            json += differences.empty() ? "]}" : "\n  ]}";
            continue;
        }
        std::string out = FitSummaryLine(shown, *fit) + "\n";
        for (const FitDifference& d : differences) out += "  " + FitDifferenceText(*fit, d) + "\n";
        Print(out);
    }
    if (format == Format::Json) Print(json + "\n]}\n");
    return result;
}

}  // namespace quillon::cli
