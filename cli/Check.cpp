// check: whether a configuration file still fits data files, channel by channel.
#include <optional>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "Text.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

struct Channel {
    std::string name;  // Shift-JIS bytes
    std::string unit;
};

struct Difference {
    enum class Kind { Count, Renamed, UnitChanged, Moved, Missing, Extra } kind;
    int configNumber = 0;  // 0 where the difference is not about a channel of the configuration
    int dataNumber = 0;    // 0 where it is not about a channel of the data file
};

// Matches the configuration's channels to the data file's: by number where the name is the
// same; else by name where the name has moved to another number; else, where the number's
// data channel is matched by nothing else, as renamed. A configuration channel left over is
// missing from the data, a data channel left over is extra. Units are compared for each
// match.
std::vector<Difference> Compare(const std::vector<Channel>& config, const std::vector<Channel>& data) {
    const int nc = static_cast<int>(config.size()), nd = static_cast<int>(data.size());
    std::vector<int> match(nc + 1, 0);       // configuration number -> data number
    std::vector<bool> taken(nd + 1, false);  // data numbers matched
    for (int i = 1; i <= std::min(nc, nd); ++i)
        if (config[i - 1].name == data[i - 1].name) match[i] = i, taken[i] = true;
    std::vector<bool> moved(nc + 1, false);
    for (int i = 1; i <= nc; ++i) {
        if (match[i]) continue;
        for (int j = 1; j <= nd; ++j) {
            if (!taken[j] && data[j - 1].name == config[i - 1].name) {
                match[i] = j, taken[j] = true, moved[i] = true;
                break;
            }
        }
    }
    std::vector<bool> renamed(nc + 1, false);
    for (int i = 1; i <= std::min(nc, nd); ++i)
        if (!match[i] && !taken[i]) match[i] = i, taken[i] = true, renamed[i] = true;

    std::vector<Difference> differences;
    if (nc != nd) differences.push_back({Difference::Kind::Count});
    for (int i = 1; i <= nc; ++i) {
        const int j = match[i];
        if (!j) {
            differences.push_back({Difference::Kind::Missing, i, 0});
            continue;
        }
        if (moved[i]) differences.push_back({Difference::Kind::Moved, i, j});
        if (renamed[i]) differences.push_back({Difference::Kind::Renamed, i, j});
        if (config[i - 1].unit != data[j - 1].unit) differences.push_back({Difference::Kind::UnitChanged, i, j});
    }
    for (int j = 1; j <= nd; ++j)
        if (!taken[j]) differences.push_back({Difference::Kind::Extra, 0, j});
    return differences;
}

const char* KindName(Difference::Kind kind) {
    switch (kind) {
    case Difference::Kind::Count: return "count";
    case Difference::Kind::Renamed: return "renamed";
    case Difference::Kind::UnitChanged: return "unit";
    case Difference::Kind::Moved: return "moved";
    case Difference::Kind::Missing: return "missing";
    case Difference::Kind::Extra: return "extra";
    }
    return "";
}

std::string Quoted(const std::string& bytes) { return "「" + Visible(FromShiftJis(bytes)) + "」"; }

std::string Describe(const Difference& d, const std::vector<Channel>& config, const std::vector<Channel>& data) {
    const std::string ci = std::to_string(d.configNumber), dj = std::to_string(d.dataNumber);
    const Channel* c = d.configNumber ? &config[d.configNumber - 1] : nullptr;
    const Channel* x = d.dataNumber ? &data[d.dataNumber - 1] : nullptr;
    switch (d.kind) {
    case Difference::Kind::Count:
        return "チャンネル数が違います: 構成 " + std::to_string(config.size()) + "、データ " +
               std::to_string(data.size());
    case Difference::Kind::Renamed:
        return "CH " + ci + ": 計測点名が違います: " + Quoted(c->name) + " → " + Quoted(x->name) + "（名前の変更）";
    case Difference::Kind::UnitChanged:
        return "CH " + ci + (d.dataNumber != d.configNumber ? "（データの CH " + dj + "）" : "") + " " +
               Quoted(c->name) + ": 単位が違います: " + Quoted(c->unit) + " → " + Quoted(x->unit);
    case Difference::Kind::Moved:
        return "CH " + ci + ": 計測点 " + Quoted(c->name) + " はデータの CH " + dj + " にあります（移動）";
    case Difference::Kind::Missing: return "CH " + ci + ": 計測点 " + Quoted(c->name) + " はデータにありません（欠落）";
    case Difference::Kind::Extra:
        return "データの CH " + dj + ": 計測点 " + Quoted(x->name) + " は構成にありません（追加）";
    }
    return {};
}

std::string JsonChannel(const Channel& c) {
    return "{\"name\": " + JsonString(FromShiftJis(c.name)) + ", \"name_sjis\": \"" + Hex(c.name) +
           "\", \"unit\": " + JsonString(FromShiftJis(c.unit)) + ", \"unit_sjis\": \"" + Hex(c.unit) + "\"}";
}

std::string JsonDifference(const Difference& d, const std::vector<Channel>& config, const std::vector<Channel>& data) {
    std::string out = std::string("{\"kind\": \"") + KindName(d.kind) + "\"";
    if (d.configNumber)
        out += ", \"channel\": " + std::to_string(d.configNumber) +
               ", \"config\": " + JsonChannel(config[d.configNumber - 1]);
    if (d.dataNumber)
        out += ", \"data_channel\": " + std::to_string(d.dataNumber) +
               ", \"data\": " + JsonChannel(data[d.dataNumber - 1]);
    return out + ", \"text\": " + JsonString(Describe(d, config, data)) + "}";
}

}  // namespace

int RunCheck(const ParsedArguments& arguments) {
    const Format format = FormatOption(arguments);
    if (format == Format::Tsv) throw UsageError("check の --format は text か json です。");
    std::vector<fs::path> paths;
    for (const std::string& argument : arguments.positional) paths.push_back(PathArgument(argument));

    const fs::path& configPath = paths[0];
    const ConfigFile file = Doing(FileRole::ConfigFile, [&] { return ReadConfigFile(configPath); });
    std::vector<Channel> config;
    for (const ConfigEntry& e : file.entries) config.push_back({e.name, e.unit});

    int result = kSuccess;
    std::string json = "{\"config\": " + JsonString(Shown(configPath)) + ", \"files\": [";
    for (std::size_t k = 1; k < paths.size(); ++k) {
        const std::string shown = Shown(paths[k]);
        json += k > 1 ? ",\n  " : "\n  ";
        json += "{\"file\": " + JsonString(shown);
        std::optional<DataHeader> header;
        std::string error;
        try {
            header = ReadDataHeader(paths[k]);
        } catch (...) {
            error = MessageFor(std::current_exception(), FileRole::DataFile);
        }
        if (!header) {
            result = kFailure;
            if (format == Format::Json) {
                json += ", \"error\": " + JsonString(error) + "}";
            } else {
                Print(shown + ": エラー\n");
                Warn(error + "\n");
            }
            continue;
        }
        std::vector<Channel> data;
        for (int i = 0; i < header->channelCount; ++i) data.push_back({header->names[i], header->units[i]});
        const std::vector<Difference> differences = Compare(config, data);
        if (!differences.empty() && result == kSuccess) result = kDiffers;
        if (format == Format::Json) {
            json += ", \"fits\": " + std::string(differences.empty() ? "true" : "false") +
                    ", \"config_channels\": " + std::to_string(config.size()) +
                    ", \"data_channels\": " + std::to_string(data.size()) + ", \"differences\": [";
            for (std::size_t i = 0; i < differences.size(); ++i)
                json += (i ? ",\n    " : "\n    ") + JsonDifference(differences[i], config, data);
            json += differences.empty() ? "]}" : "\n  ]}";
            continue;
        }
        std::string out = differences.empty()
                              ? shown + ": 適合します（" + std::to_string(data.size()) + " チャンネル）\n"
                              : shown + ": 適合しません（違い " + std::to_string(differences.size()) + " 件）\n";
        for (const Difference& d : differences) out += "  " + Describe(d, config, data) + "\n";
        Print(out);
    }
    if (format == Format::Json) Print(json + "\n]}\n");
    return result;
}

}  // namespace quillon::cli
