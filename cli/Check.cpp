// check: whether a configuration file still fits data files, channel by channel.
#include <exception>
#include <optional>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "Document.h"
#include "InOrder.h"
#include "Text.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

// These words are the "kind" values in the JSON output, so changing one changes what scripts read.
const char* KindName(FitDifference::Kind kind) {
    switch (kind) {
    case FitDifference::Kind::SignElsewhere: return "sign";
    case FitDifference::Kind::Count: return "count";
    case FitDifference::Kind::Renamed: return "renamed";
    case FitDifference::Kind::UnitChanged: return "unit";
    case FitDifference::Kind::Moved: return "moved";
    case FitDifference::Kind::Missing: return "missing";
    case FitDifference::Kind::Extra: return "extra";
    }
    return "";
}

// Names and units are held in Shift-JIS. The hexadecimal fields keep the exact bytes, since bytes
// that do not decode become U+FFFD in the text and two different names could then look alike.
std::string JsonChannel(const ChannelName& c) {
    return "{\"name\": " + JsonString(ShiftJisToUtf8(c.name)) + ", \"name_sjis\": \"" + Hex(c.name) +
           "\", \"unit\": " + JsonString(ShiftJisToUtf8(c.unit)) + ", \"unit_sjis\": \"" + Hex(c.unit) +
           "\", \"mark\": " + JsonMark(c.convert) + "}";
}

// Channel numbers count from 1, and 0 means that the difference has no channel on that side, so
// its fields are left out. Number 3 reads element 2 of the list.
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

// Needs at least two positional arguments, the configuration first; the command table's minimum of
// 2 ensures it before this runs.
int RunCheck(const ParsedArguments& arguments) {
    const Format format = FormatOption(arguments);
    // FormatOption accepts tsv for the other subcommands, so it has to be turned down here.
    if (format == Format::Tsv) throw UsageError(CheckFormatRefusal());
    std::vector<const std::string*> named;
    for (const std::string& argument : arguments.positional) named.push_back(&argument);
    StandardInputOnce(named);
    // Both vectors keep the order of the arguments, so one index serves both. They are filled
    // before the configuration is loaded, so an empty file name is refused first.
    std::vector<Input> inputs;
    std::vector<fs::path> paths;
    for (const std::string& argument : arguments.positional) {
        inputs.push_back(InputArgument(argument));
        paths.push_back(inputs.back().Path());
    }

    const fs::path& configPath = paths[0];
    Document config;
    // An error here ends the whole run, because Doing throws a Failure; an error in a data file is
    // only counted further down.
    Doing(FileRole::ConfigFile, [&] { config.LoadConfigFile(inputs[0]); });

    const bool quiet = arguments.Has("quiet");
    int result = kSuccess;
    int fitting = 0, differing = 0, signsElsewhere = 0, errors = 0;
    std::string json = "{" + JsonPath("config", configPath) + ", \"files\": [";
    // Each data file is read and compared on every core; the results are printed in the
    // order the files were given.
    struct Checked {
        std::optional<Fit> fit;
        std::exception_ptr error;  // worded on the printing thread
    };
    // Taken once, before the workers start, and shared by them as a constant; each call to
    // checkOne then uses an input of its own.
    const ChannelList channels = config.CheckedChannels();
    const auto checkOne = [&](std::size_t i) {
        Checked checked;
        try {
            checked.fit = Document::CheckAgainst(channels, inputs[i + 1]);
        } catch (...) {
            // Keeping the exception in the result lets the other files still be checked and leaves
            // the message to this file's turn in the output.
            checked.error = std::current_exception();
        }
        return checked;
    };
    std::string text;  // text output not written yet: written in pieces, and before a warning
    // Index i counts data files only, so i = 0 is paths[1]. A return inside this function goes on
    // to the next file, and must leave the JSON object closed unless quiet is set.
    InOrder<Checked>(paths.size() - 1, checkOne, [&](std::size_t i, Checked& checked) {
        const std::size_t k = i + 1;
        const std::string shown = Shown(paths[k]);
        json += k > 1 ? ",\n  " : "\n  ";
        json += "{" + JsonPath("file", paths[k]);
        std::optional<Fit>& fit = checked.fit;
        if (!fit) {
            const std::string error = MessageFor(checked.error, FileRole::DataFile);
            result = kFailure;
            ++errors;
            // The exit code and the counts are already updated, so quiet drops only the output.
            if (quiet) return;
            if (format == Format::Json) {
                json += ", \"error\": " + JsonString(error) + "}";
            } else {
                // The waiting text is written before the warning, so that on a terminal the error
                // appears after the files that came before it.
                Print(text + CheckErrorLine(shown) + "\n");
                text.clear();
                Warn(error + "\n");
            }
            return;
        }
        const std::vector<FitDifference>& differences = fit->differences;
        // A failure outranks a difference: this moves only from kSuccess, while an error
        // overwrites either. One differing file and one unreadable file give 2 in both orders.
        if (!differences.empty() && result == kSuccess) result = kDiffers;
        ++(differences.empty() ? fitting : differing);
        // Looks at the first difference alone, so it relies on a SignElsewhere entry being at the
        // front of the list, and counts a file once however many signs are affected.
        if (!differences.empty() && differences.front().kind == FitDifference::Kind::SignElsewhere) ++signsElsewhere;
        if (quiet) return;
        if (format == Format::Json) {
            json += ", \"fits\": " + std::string(differences.empty() ? "true" : "false") +
                    ", \"config_channel_count\": " + std::to_string(fit->config.size()) +
                    ", \"data_channel_count\": " + std::to_string(fit->data.size()) + ", \"differences\": [";
            for (std::size_t d = 0; d < differences.size(); ++d)
                json += (d ? ",\n    " : "\n    ") + JsonDifference(*fit, differences[d]);
            json += differences.empty() ? "]}" : "\n  ]}";
            return;
        }
        text += FitSummaryLine(shown, *fit) + "\n";
        for (const FitDifference& d : differences) text += "  " + FitDifferenceText(*fit, d) + "\n";
        // Writing in pieces of about 64 KiB keeps the text small over many files. JSON is instead
        // held whole until the end.
        if (text.size() >= 64 * 1024) {
            Print(text);
            text.clear();
        }
    });
    if (quiet) return result;
    // The configuration is not counted. Each data file adds to exactly one of fitting, differing
    // and errors, so these sum to this number; signsElsewhere is a part of differing.
    const int files = static_cast<int>(paths.size()) - 1;
    if (format == Format::Json)
        Print(json + "\n], \"summary\": {\"file_count\": " + std::to_string(files) + ", \"fitting_count\": " +
              std::to_string(fitting) + ", \"differing_count\": " + std::to_string(differing) +
              ", \"signs_elsewhere_count\": " + std::to_string(signsElsewhere) +
              ", \"error_count\": " + std::to_string(errors) + "}}\n");
    else
        Print(text + CheckTotalLine(files, fitting, differing, signsElsewhere, errors) + "\n");
    return result;
}

}  // namespace quillon::cli
