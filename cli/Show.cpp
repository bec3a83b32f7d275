// show: the table a data file's header or a configuration file makes.
#include <cctype>

#include "ChannelMarks.h"
#include "Commands.h"
#include "Document.h"
#include "Text.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A text of a file in JSON: decoded, and its bytes in hexadecimal.
std::string JsonText(const std::string& key, const std::string& bytes) {
    return JsonString(key) + ": " + JsonString(FromShiftJis(bytes)) + ", " + JsonString(key + "_sjis") + ": \"" +
           Hex(bytes) + "\"";
}

}  // namespace

int RunShow(const ParsedArguments& arguments) {
    const fs::path path = PathArgument(arguments.positional[0]);
    bool data;
    if (const std::string* kind = arguments.Value("kind")) {
        if (*kind != "data" && *kind != "config")
            throw UsageError("--kind には data か config を指定してください: " + *kind);
        data = *kind == "data";
    } else {
        const std::string extension = Lower(path.extension().u8string());
        if (extension != ".csv" && extension != ".txt")
            throw UsageError(WrongKindRefusal(path.u8string()) +
                             "\n種類は --kind data または --kind config で指定できます。");
        data = extension == ".csv";
    }
    if (arguments.Has("strain") && arguments.Has("no-strain"))
        throw UsageError("--strain と --no-strain は同時に指定できません。");
    const Format format = FormatOption(arguments);

    Document document;
    if (data)
        Doing(FileRole::DataFile, [&] { document.NewFromDataFile(path, !arguments.Has("no-strain")); });
    else
        Doing(FileRole::ConfigFile, [&] { document.LoadConfigFile(path); });
    if (document.LastReadLooksUtf8()) Warn(Utf8Warning(path.u8string()) + "\n");

    const ChannelTable& t = document.Table();
    const int n = document.ChannelCount();
    if (format == Format::Json) {
        std::string out =
            "{\"file\": " + JsonString(Shown(path)) + ", \"kind\": \"" + (data ? "data" : "config") + "\"";
        if (!data) out += ", " + JsonText("memo", document.Memo());
        out += ", \"channels\": " + std::to_string(n) +
               ", \"converted\": " + std::to_string(document.ConvertedCount()) + ", \"rows\": [";
        for (int row = 1; row <= n; ++row) {
            out += row > 1 ? ",\n  " : "\n  ";
            out += "{\"number\": " + std::to_string(row) +
                   ", \"convert\": " + (t.Cell(ChannelTable::kSign, row) == kConvertMark ? "true" : "false") + ", " +
                   JsonText("name", t.Cell(ChannelTable::kName, row)) + ", " +
                   JsonText("unit", t.Cell(ChannelTable::kUnit, row));
            if (data) out += ", " + JsonText("memo", t.Cell(ChannelTable::kMemo, row));
            out += "}";
        }
        Print(out + (n ? "\n]}\n" : "]}\n"));
        return 0;
    }

    TextTable table;
    table.header = {"CH", "符号", "計測点", "単位"};
    if (data) table.header.push_back("メモ");
    table.rightAligned = {true};
    for (int row = 1; row <= n; ++row) {
        std::vector<std::string> cells = {std::to_string(row), FromShiftJis(t.Cell(ChannelTable::kSign, row)),
                                          FromShiftJis(t.Cell(ChannelTable::kName, row)),
                                          FromShiftJis(t.Cell(ChannelTable::kUnit, row))};
        if (data) cells.push_back(FromShiftJis(t.Cell(ChannelTable::kMemo, row)));
        table.rows.push_back(std::move(cells));
    }
    if (format == Format::Tsv) {
        Print(TabSeparated(table));
        return 0;
    }
    std::string out;
    if (!data) out += AlignedText({{"メモ", FromShiftJis(document.Memo())}, {}, {}});
    out += AlignedText(table);
    out += std::to_string(n) + " チャンネル、変換 " + std::to_string(document.ConvertedCount()) + "\n";
    Print(out);
    return 0;
}

}  // namespace quillon::cli
